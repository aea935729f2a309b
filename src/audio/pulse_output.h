/* A playback stream of our own on a PulseAudio server (PulseAudio itself, or
   PipeWire's pipewire-pulse), so that the latency the clock takes off is the
   one the server reports for this stream, the sink's included. */
#ifndef QM_AUDIO_PULSE_OUTPUT_H
#define QM_AUDIO_PULSE_OUTPUT_H

#include <pulse/pulseaudio.h>

#include <memory>
#include <vector>

#include "audio/server_output.h"
#include "audio/server_timing.h"

class PulseOutput : public ServerOutput {
public:
  /* Opens paused, asking for `bufferFrames` of latency in all; null when
     there is no server to play on. */
  static std::unique_ptr<PulseOutput> open(FillBuffer fill, void *user, int bufferFrames);
  ~PulseOutput() override;
  PulseOutput(const PulseOutput &) = delete;
  PulseOutput &operator=(const PulseOutput &) = delete;

  /* From figures fetched afresh from the server; false without them. */
  bool timingNow(FillTiming *timing, void (*atThatMoment)(void *), void *user) override;

private:
  PulseOutput(FillBuffer fill, void *user, int bufferFrames);
  bool connect(int bufferFrames);
  /* The loop's thread, with the loop locked. */
  void write(size_t bytes);
  PulseFigures figures() const;
  /* With the loop locked. */
  void refreshFigures();
  bool askForFigures();
  bool waitForFigures();

  static void onContextState(pa_context *, void *self);
  static void onStreamState(pa_stream *, void *self);
  static void onWrite(pa_stream *, size_t bytes, void *self);
  static void onFiguresRefreshed(pa_stream *, int, void *self);

  pa_threaded_mainloop *loop_ = nullptr;
  pa_context *context_ = nullptr;
  pa_stream *stream_ = nullptr;
  bool loopRunning_ = false;
  /* Under the loop's lock. */
  bool connected_ = false; /* connected, and not closing */
  std::vector<int16_t> buffer_;
  int64_t writtenFrames_ = 0;
  bool refreshing_ = false;
};

#endif
