/* Pause, seek and loop of the music. The music clock reads the stream's
   position, so it follows every move by itself. */
#ifndef QM_STUDIO_TRANSPORT_H
#define QM_STUDIO_TRANSPORT_H

#include <cstdint>

#include "audio/bass.h"

const uint32_t BAR_MS = 2400;           /* 4 beats of 600 ms */
const uint32_t SECTION_MS = 8 * BAR_MS; /* what L loops and PageUp/PageDown move */

class Transport {
public:
  /* Takes the stream, playing; without a stream (0) every move does nothing. */
  void attach(HSTREAM stream);
  bool hasMusic() const { return stream_ != 0; }
  uint32_t lengthMs() const { return lengthMs_; }

  void togglePause();
  bool paused() const { return paused_; }

  /* To ms, clamped to the song; a loop that does not hold ms moves to the
     section of ms. */
  void seekTo(uint32_t ms);
  void seekBy(int64_t deltaMs);

  /* Loops the 8-bar section that is playing, or stops looping. */
  void toggleLoop();
  bool looping() const { return looping_; }
  uint32_t loopStartMs() const { return loopStartMs_; }
  uint32_t loopEndMs() const { return loopEndMs_; }

  /* Once a frame: back to the loop's start once its end is reached. */
  void update();

private:
  void setLoop(uint32_t ms);

  HSTREAM stream_ = 0;
  uint64_t lengthBytes_ = 0;
  uint32_t lengthMs_ = 0;
  bool paused_ = false;
  bool looping_ = false;
  uint32_t loopStartMs_ = 0, loopEndMs_ = 0;
};

#endif
