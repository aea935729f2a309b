/*
 * Transport drives one BASS stream: attach reads its length in bytes and ms, and each seek ends in
 * moveTo, which sets the byte position and restarts a stream that had stopped at its end. Loops
 * are stored as bar numbers and turned into ms through tempo_ on each read, so loopStartMs and
 * loopEndMs follow a tempo change. update, called once a frame, jumps back to the loop's start.
 * The public moves return early without a stream, and moveTo relies on that.
 */
#include "studio/transport.h"

#include <algorithm>

#include "common/music_clock.h"

void Transport::attach(HSTREAM stream) {
  // BASS reports a failed length as -1; such a stream is dropped, leaving stream_ 0 so every move
  // is ignored.
  QWORD length = stream ? BASS_ChannelGetLength(stream, BASS_POS_BYTE) : (QWORD)-1;
  if (length == (QWORD)-1) {
    stream_ = 0;
    return;
  }
  stream_ = stream;
  lengthBytes_ = length;
  // The byte length is capped to 32 bits before clockMsFromBytes.
  lengthMs_ = clockMsFromBytes(std::min<uint64_t>(length, UINT32_MAX));
}

void Transport::togglePause() {
  if (!stream_)
    return;
  paused_ = !paused_;
  if (paused_)
    BASS_ChannelPause(stream_);
  else
    BASS_ChannelPlay(stream_, false);
}

void Transport::moveTo(uint32_t ms) {
  // Clamping to lengthBytes_ keeps a rounded ms target from seeking past the last byte.
  BASS_ChannelSetPosition(stream_, std::min(clockBytesFromMs(ms), lengthBytes_),
                          BASS_POS_BYTE);
  /* A song that had played to its end plays again from the target. */
  if (!paused_ && BASS_ChannelIsActive(stream_) != BASS_ACTIVE_PLAYING)
    BASS_ChannelPlay(stream_, false);
}

void Transport::seekTo(uint32_t ms) {
  if (!stream_)
    return;
  ms = std::min(ms, lengthMs_);
  // A seek inside the loop keeps it; outside, an L loop follows the target and an I/O loop is
  // dropped.
  if (looping() && (ms < loopStartMs() || ms >= loopEndMs())) {
    if (loop_ == Loop::SECTION)
      loopSectionOf(ms);
    else
      loop_ = Loop::OFF;
  }
  moveTo(ms);
}

void Transport::seekBars(int64_t bars) {
  int64_t target = msBarsAway(tempo_, musicTimeMs(), bars);
  // Clamped in 64 bits first, so a target before 0 or past the end casts to a valid ms.
  seekTo(static_cast<uint32_t>(std::clamp<int64_t>(target, 0, lengthMs_)));
}

uint32_t Transport::clampedBarStart(int64_t bar) const {
  return static_cast<uint32_t>(
      std::clamp<int64_t>(barStartMs(tempo_, bar), 0, lengthMs_));
}

uint32_t Transport::loopStartMs() const {
  return hasStartBar_ ? clampedBarStart(startBar_) : 0;
}

uint32_t Transport::loopEndMs() const {
  return hasEndBar_ ? clampedBarStart(endBar_) : lengthMs_;
}

void Transport::loopSectionOf(uint32_t ms) {
  int64_t bar = barAt(tempo_, ms);
  // Floor division, so negative bars fall in the section below: bar -1 gives -((0)/8)-1 = -1, bar
  // -9 gives -(8/8)-1 = -2, while bar 9 gives 1.
  int64_t section = bar >= 0 ? bar / SECTION_BARS : -((-bar - 1) / SECTION_BARS) - 1;
  loop_ = Loop::SECTION;
  hasStartBar_ = hasEndBar_ = true;
  startBar_ = section * SECTION_BARS;
  endBar_ = startBar_ + SECTION_BARS;
  /* At the very end of a song of whole sections: the last one. */
  if (loopStartMs() >= loopEndMs() && loopStartMs() > 0) {
    startBar_ -= SECTION_BARS;
    endBar_ -= SECTION_BARS;
  }
}

void Transport::toggleLoop() {
  if (!stream_)
    return;
  if (looping())
    loop_ = Loop::OFF;
  else
    loopSectionOf(musicTimeMs());
}

void Transport::loopFromThisBar() {
  if (!stream_)
    return;
  int64_t bar = barAt(tempo_, musicTimeMs());
  // A fresh I/O loop, or an end bar at or before the new start, falls back to the song's end, so
  // the loop never starts after it ends.
  if (!looping() || (hasEndBar_ && endBar_ <= bar))
    hasEndBar_ = false;
  loop_ = Loop::MARKED;
  hasStartBar_ = true;
  startBar_ = bar;
}

void Transport::loopToThisBar() {
  if (!stream_)
    return;
  int64_t bar = barAt(tempo_, musicTimeMs());
  if (!looping() || (hasStartBar_ && startBar_ > bar))
    hasStartBar_ = false;
  loop_ = Loop::MARKED;
  hasEndBar_ = true;
  // endBar_ is exclusive, so bar + 1 includes the bar playing.
  endBar_ = bar + 1;
}

void Transport::update() {
  if (!looping() || paused_)
    return;
  uint32_t now = musicTimeMs(), start = loopStartMs(), end = loopEndMs();
  // Needing start < end keeps an empty loop, with both bounds clamped to the length, from seeking
  // every frame.
  if (start < end && (now >= end || now < start))
    moveTo(start);
}
