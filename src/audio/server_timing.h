/* From what a sound server reports of our stream to how far behind the
   newest frame of the next buffer the listener is: the arithmetic apart from
   the servers' libraries, so that it can be checked against made-up figures. */
#ifndef QM_AUDIO_SERVER_TIMING_H
#define QM_AUDIO_SERVER_TIMING_H

#include <cstdint>

#include "audio/sound_output.h"

/* libpulse's timing info of a playback stream. */
struct PulseFigures {
  bool known = false;    /* there is timing info, and its read index is sound */
  int64_t readBytes = 0; /* what the server had taken of the stream */
  int64_t sinkUsec = 0;  /* how long the sink then took to play what it took */
  bool playing = false;  /* the server was handing the stream to the sink */
  int64_t ageUsec = 0;   /* how long ago the figures were taken */
};

/* writtenFrames: handed to the server before this buffer of `count`. */
FillTiming pulseFillTiming(const PulseFigures &figures, int64_t writtenFrames, int count);

/* A PipeWire stream's time report (pw_time). */
struct PipeWireFigures {
  bool known = false;  /* a report with a rate */
  int64_t rateNum = 0; /* the graph's time unit: rateNum / rateDenom s */
  int64_t rateDenom = 0;
  int64_t delay = 0;          /* graph units from the graph to the listener */
  int64_t queuedFrames = 0;   /* ours, queued in the stream, not yet taken */
  int64_t bufferedFrames = 0; /* ours, inside the stream's resampler */
  int64_t ageNs = 0;          /* how long ago the report was made */
};

FillTiming pipewireFillTiming(const PipeWireFigures &figures, int count);

#endif
