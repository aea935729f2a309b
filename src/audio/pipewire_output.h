/* A playback stream of our own on PipeWire (SDL's `pipewire` driver), so
   that the latency the clock takes off is the one the stream's own time
   report gives: what is queued, what its resampler holds, and the graph's
   delay to the device, which grows with the graph's quantum. */
#ifndef QM_AUDIO_PIPEWIRE_OUTPUT_H
#define QM_AUDIO_PIPEWIRE_OUTPUT_H

#include <pipewire/pipewire.h>

#include <memory>

#include "audio/server_output.h"
#include "audio/server_timing.h"

class PipeWireOutput : public ServerOutput {
public:
  /* Opens paused, asking the graph for buffers of `bufferFrames`; null when
     there is no PipeWire to play on. */
  static std::unique_ptr<PipeWireOutput> open(FillBuffer fill, void *user,
                                              int bufferFrames);
  ~PipeWireOutput() override;
  PipeWireOutput(const PipeWireOutput &) = delete;
  PipeWireOutput &operator=(const PipeWireOutput &) = delete;

  /* False without a time report. */
  bool timingNow(FillTiming *timing, void (*atThatMoment)(void *), void *user) override;

private:
  PipeWireOutput(FillBuffer fill, void *user, int bufferFrames)
      : ServerOutput(fill, user, bufferFrames), bufferFrames_(bufferFrames) {}
  bool connect();
  /* reportNs: when the report was made. */
  PipeWireFigures figures(int64_t *reportNs);
  /* The graph's thread. */
  void process();

  static void onProcess(void *self);
  static void onStateChanged(void *self, enum pw_stream_state old,
                             enum pw_stream_state state, const char *error);
  static const pw_stream_events EVENTS;

  int bufferFrames_;
  pw_thread_loop *loop_ = nullptr;
  pw_context *context_ = nullptr;
  pw_core *core_ = nullptr;
  pw_stream *stream_ = nullptr;
  spa_hook listener_;
  bool loopRunning_ = false;
  /* Under the loop's lock. */
  bool connected_ = false; /* connected, and not closing */
  enum pw_stream_state state_ = PW_STREAM_STATE_UNCONNECTED;
  /* Under fillMutex_: the last buffer queued, and the cycle it went out in. */
  int lastCount_ = 0;
  int64_t lastReportNs_ = 0;
};

#endif
