/* The latency of the next buffer from what a sound server reports, with the
   server's figures made up: where the listener is and whether they move on. */
#include <gtest/gtest.h>

#include <cstdint>

#include "audio/server_timing.h"

namespace {

// One made-up PulseAudio reading, with the latency and advancing flag pulseFillTiming must derive
// from it.
struct PulseCase {
  const char *what;
  PulseFigures figures;
  int64_t written; /* frames handed over before this buffer */
  int count;       /* frames in this buffer */
  int64_t latency; /* behind the newest of them */
  bool advancing;
};

// Builds figures marked known. readBytes is the read frames times 4, for two 16-bit channels.
PulseFigures pulse(int64_t readFrames, int64_t sinkUsec, bool playing, int64_t ageUsec) {
  PulseFigures f;
  f.known = true;
  f.readBytes = readFrames * 4;
  f.sinkUsec = sinkUsec;
  f.playing = playing;
  f.ageUsec = ageUsec;
  return f;
}

// The expected latencies read as the frames written including this buffer, minus the frames heard.
// Frames heard are the frames read, less the sink's latency in frames, plus what played since the
// reading was taken. For the reading taken just now: 10768 + 256 - (10000 - 256) = 1280. For
// Bluetooth, 200000 us is 8820 frames, so 44100 + 2560 - (44100 - 8820) = 11380.
TEST(ServerTiming, PulseAudioTimingInfo) {
  /* 256 frames are 5 804.98 us; 441 frames 10 ms. */
  const PulseCase cases[] = {
      {"no timing info yet: nothing heard", PulseFigures(), 768, 256, 1024, false},
      {"taken just now: the stream's buffer and the sink's", pulse(10000, 5805, true, 0),
       10768, 256, 10768 + 256 - (10000 - 256), true},
      {"taken 10 ms ago: 441 frames played since", pulse(10000, 5805, true, 10000), 10768,
       256, 10768 + 256 - (10000 - 256 + 441), true},
      {"held 10 ms: the sink played what it had, no more",
       pulse(10000, 5805, false, 10000), 10768, 256, 10768 + 256 - 10000, false},
      {"held 1 ms: the sink is still playing what it had",
       pulse(10000, 5805, false, 1000), 10768, 256, 10768 + 256 - (10000 - 256 + 44),
       false},
      {"never past what was written", pulse(10768, 0, true, 1000000), 10768, 256, 256,
       true},
      {"a sink of 200 ms (Bluetooth)", pulse(44100, 200000, true, 0), 44100 + 2048, 512,
       2048 + 512 + 8820, true},
      {"the server's stamp ahead of our clock", pulse(10000, 5805, true, -3000), 10768,
       256, 10768 + 256 - (10000 - 256), true},
      {"a nonsense sink latency is held at 10 s", pulse(10000, INT64_MAX, true, 0), 10768,
       256, 10768 + 256 - (10000 - 441000), true},
  };
  for (const PulseCase &c : cases) {
    // advancing is expected false where no figures are known or the stream is held, and true
    // otherwise.
    FillTiming t = pulseFillTiming(c.figures, c.written, c.count);
    EXPECT_EQ(t.latencyFrames, c.latency) << c.what;
    EXPECT_EQ(t.advancing, c.advancing) << c.what;
  }
}

// One made-up PipeWire report. A default-constructed PipeWireFigures stands for no report yet.
struct PipeWireCase {
  const char *what;
  PipeWireFigures figures;
  int count;
  int64_t latency;
  bool advancing;
};

// delay is counted in ticks of num/denom seconds, 1/48000 unless given. ageNs is the report's age.
PipeWireFigures pipewire(int64_t delay, int64_t queued, int64_t buffered, int64_t ageNs,
                         int64_t num = 1, int64_t denom = 48000) {
  PipeWireFigures f;
  f.known = true;
  f.rateNum = num;
  f.rateDenom = denom;
  f.delay = delay;
  f.queuedFrames = queued;
  f.bufferedFrames = buffered;
  f.ageNs = ageNs;
  return f;
}

// The expected values read as this buffer, plus queued and buffered frames, plus the delay turned
// into 44100 Hz frames, less what played since the report. 1024 ticks of 1/48000 s are 21.33 ms,
// or 940.8 frames, kept as 940. 512 ticks of 2/96000 s give 470. An age of 1 ms takes off 44. With
// a zero denominator the delay is left out, but the buffered frames still count.
TEST(ServerTiming, PipeWireTimeReport) {
  const PipeWireCase cases[] = {
      {"no report yet: all still to play", PipeWireFigures(), 941, 941, false},
      {"a null sink at a quantum of 1024: the buffer and the resampler's",
       pipewire(0, 0, 32, 0), 941, 941 + 32, true},
      {"a device 1024 ticks of 48 kHz behind the graph", pipewire(1024, 0, 32, 0), 941,
       941 + 32 + 940, true},
      {"a buffer still queued before this one", pipewire(0, 235, 32, 0), 235,
       235 + 235 + 32, true},
      {"the report 1 ms old: 44 frames played since", pipewire(1024, 0, 32, 1000000), 941,
       941 + 32 + 940 - 44, true},
      {"a graph counted in 2/96000 s", pipewire(512, 0, 0, 0, 2, 96000), 256, 256 + 470,
       true},
      {"no rate: not a report", pipewire(1024, 0, 32, 0, 1, 0), 941, 941 + 32, false},
      {"a nonsense delay is held at 10 s", pipewire(INT64_MAX, 0, 0, 0), 941,
       941 + 441000, true},
      {"a report from our future counts as new", pipewire(0, 0, 32, -5000000), 941, 973,
       true},
  };
  for (const PipeWireCase &c : cases) {
    FillTiming t = pipewireFillTiming(c.figures, c.count);
    EXPECT_EQ(t.latencyFrames, c.latency) << c.what;
    EXPECT_EQ(t.advancing, c.advancing) << c.what;
  }
}

} // namespace
