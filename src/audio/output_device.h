/* Where the frames go: SDL's default output device at 44 100 Hz, 16-bit
   stereo, or the silent stand-in when that cannot be opened. Either calls
   fill from its own thread for every buffer while unpaused. */
#ifndef QM_AUDIO_OUTPUT_DEVICE_H
#define QM_AUDIO_OUTPUT_DEVICE_H

#include <SDL.h>

#include <memory>

#include "audio/stand_in_device.h"

class OutputDevice {
public:
  static const int BUFFER_FRAMES = 1024; /* asked for; SDL may choose */

  OutputDevice() = default;
  ~OutputDevice() { close(); }
  OutputDevice(const OutputDevice &) = delete;
  OutputDevice &operator=(const OutputDevice &) = delete;

  /* Opens paused. Always gives a device: the stand-in if need be. */
  void open(FillBuffer fill, void *user);
  /* Once pausing returns, no fill is running and none starts until unpaused. */
  void setPaused(bool paused);
  /* While locked no fill runs, but the device plays on: what it was handed
     goes out, and the next fill waits. Held for microseconds only. */
  void lock();
  void unlock();
  /* Stops and releases the device; harmless twice. */
  void close();

  int bufferFrames() const { return bufferFrames_; }
  /* How far the listener is behind the newest frame at its callback. */
  int latencyFrames() const { return latencyFrames_; }
  bool isStandIn() const { return standIn_ != nullptr; }

private:
  static void SDLCALL sdlCallback(void *self, Uint8 *stream, int len);

  FillBuffer fill_ = nullptr;
  void *user_ = nullptr;
  bool sdlAudioUp_ = false;
  SDL_AudioDeviceID sdlDevice_ = 0;
  std::unique_ptr<StandInDevice> standIn_;
  int bufferFrames_ = BUFFER_FRAMES;
  int latencyFrames_ = BUFFER_FRAMES;
};

/* The latency of SDL's driver `driver` (nullptr: the stand-in) with buffers
   of bufferFrames frames. */
int driverLatencyFrames(const char *driver, int bufferFrames);

#endif
