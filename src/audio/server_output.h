/* What the streams of our own on a sound server share: the fills under a
   lock, silence while paused, and a silent stand-in taking over when the
   server goes away mid-show, as SDL's devices go on calling back when theirs
   is lost, so that the show goes on in time. */
#ifndef QM_AUDIO_SERVER_OUTPUT_H
#define QM_AUDIO_SERVER_OUTPUT_H

#include <memory>
#include <mutex>

#include "audio/sound_output.h"
#include "audio/stand_in_device.h"

class ServerOutput : public SoundOutput {
public:
  ~ServerOutput() override;

  void setPaused(bool paused) override;
  void lock() override;
  void unlock() override;

  /* Once the stand-in has taken over. */
  bool isStandIn() override;

protected:
  ServerOutput(FillBuffer fill, void *user, int bufferFrames)
      : fill_(fill), user_(user), bufferFrames_(bufferFrames) {}

  /* The server's thread, holding fillMutex_: the stream's next `count`
     frames, or silence. */
  void fill(int16_t *frames, int count, FillTiming timing);
  /* The server's thread, once the stream has failed. */
  void lost();

  /* Held around each buffer's work, like SDL's device lock. */
  std::mutex fillMutex_;

private:
  FillBuffer fill_;
  void *user_;
  int bufferFrames_;
  bool paused_ = true;
  std::unique_ptr<StandInDevice> standIn_;
};

#endif
