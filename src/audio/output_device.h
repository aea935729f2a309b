/* Where the frames go. SDL chooses the driver, as it would for its own
   device (PulseAudio's protocol first, then ALSA, and so on; SDL_AUDIODRIVER
   picks one). On the sound servers' drivers, `pulseaudio` and `pipewire`,
   the stream is our own on the server's library, so the clock takes off the
   latency the server reports: libpulse on PulseAudio, PipeWire's own
   protocol on PipeWire (whichever of its protocols SDL chose). On every
   other driver SDL's device, its latency a constant; with none, the silent
   stand-in. */
#ifndef QM_AUDIO_OUTPUT_DEVICE_H
#define QM_AUDIO_OUTPUT_DEVICE_H

#include <memory>
#include <string>

#include "audio/sound_output.h"

class OutputDevice {
public:
  /* Asked for, as SDL asks; SDL may choose. A PulseAudio server is asked
     for as much latency in all: with twice that, PulseAudio's null sink and
     its monitor disagreed by up to 3 ms on when the sound was played. */
  static const int BUFFER_FRAMES = 1024;

  OutputDevice() = default;
  ~OutputDevice() { close(); }
  OutputDevice(const OutputDevice &) = delete;
  OutputDevice &operator=(const OutputDevice &) = delete;

  /* Opens paused. Always gives a device: the stand-in if need be. */
  void open(FillBuffer fill, void *user);
  void setPaused(bool paused) {
    if (output_)
      output_->setPaused(paused);
  }
  void lock() {
    if (output_)
      output_->lock();
  }
  void unlock() {
    if (output_)
      output_->unlock();
  }
  /* Stops and releases the device; harmless twice. */
  void close() { output_.reset(); }

  int bufferFrames() const { return bufferFrames_; }
  /* Room below the frames delivered against late callbacks where the
     latency is a constant; none where the server reports it. */
  int marginFrames() const { return marginFrames_; }
  bool isStandIn() const { return !output_ || output_->isStandIn(); }
  /* "pulseaudio" or "pipewire" (a stream of our own), "sdl <driver>", or
     "stand-in". */
  const std::string &name() const { return name_; }
  bool timingNow(FillTiming *timing, void (*atThatMoment)(void *), void *user) {
    return output_ && output_->timingNow(timing, atThatMoment, user);
  }

private:
  std::unique_ptr<SoundOutput> output_;
  int bufferFrames_ = BUFFER_FRAMES;
  int marginFrames_ = BUFFER_FRAMES / 4;
  std::string name_ = "stand-in";
};

#endif
