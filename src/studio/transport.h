/* Pause, seek and loop of the music, counted in the show's bars. The music
   clock reads the stream's position, so it follows every move by itself. */
#ifndef QM_STUDIO_TRANSPORT_H
#define QM_STUDIO_TRANSPORT_H

#include <cstdint>

#include "audio/bass.h"
#include "common/tempo.h"

const int64_t SECTION_BARS = 8; /* what L loops and PageUp/PageDown move */

class Transport {
public:
  /* Takes the stream, playing; without a stream (0) every move does nothing. */
  void attach(HSTREAM stream);
  bool hasMusic() const { return stream_ != 0; }
  uint32_t lengthMs() const { return lengthMs_; }

  /* The bars moves and loops count in. A loop keeps its bars, so a new
     tempo moves it at once. */
  void setTempo(const Tempo &tempo) { tempo_ = tempo; }
  const Tempo &tempo() const { return tempo_; }

  void togglePause();
  bool paused() const { return paused_; }

  /* To ms, clamped to the song. Out of an L loop, the loop moves to the
     section of ms; out of an I/O loop, the loop ends. */
  void seekTo(uint32_t ms);
  /* bars bars on (back when negative), keeping the place in the bar. */
  void seekBars(int64_t bars);

  /* L: loops the 8-bar section that is playing, or stops any loop. */
  void toggleLoop();
  /* I: the loop starts at the start of the bar that is playing and ends
     where it ended, or with the song. */
  void loopFromThisBar();
  /* O: the loop ends with the bar that is playing and starts where it
     started, or with the song. */
  void loopToThisBar();
  bool looping() const { return loop_ != Loop::OFF; }
  uint32_t loopStartMs() const;
  uint32_t loopEndMs() const;

  /* Once a frame: back to the loop's start once its end is reached. */
  void update();

private:
  enum class Loop { OFF, SECTION, MARKED };

  void moveTo(uint32_t ms);
  void loopSectionOf(uint32_t ms);
  uint32_t clampedBarStart(int64_t bar) const;

  HSTREAM stream_ = 0;
  uint64_t lengthBytes_ = 0;
  uint32_t lengthMs_ = 0;
  bool paused_ = false;
  Tempo tempo_;
  Loop loop_ = Loop::OFF;
  /* The loop is its bars [startBar_, endBar_), from the song's start
     without a start bar and to its end without an end bar. */
  bool hasStartBar_ = false, hasEndBar_ = false;
  int64_t startBar_ = 0, endBar_ = 0;
};

#endif
