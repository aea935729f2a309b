#include "studio/transport.h"

#include <algorithm>

#include "common/music_clock.h"

void Transport::attach(HSTREAM stream) {
  QWORD length = stream ? BASS_ChannelGetLength(stream, BASS_POS_BYTE) : (QWORD)-1;
  if (length == (QWORD)-1) {
    stream_ = 0;
    return;
  }
  stream_ = stream;
  lengthBytes_ = length;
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

void Transport::seekTo(uint32_t ms) {
  if (!stream_)
    return;
  ms = std::min(ms, lengthMs_);
  if (looping_ && (ms < loopStartMs_ || ms >= loopEndMs_))
    setLoop(ms);
  BASS_ChannelSetPosition(stream_, std::min(clockBytesFromMs(ms), lengthBytes_),
                          BASS_POS_BYTE);
  /* A song that had played to its end plays again from the target. */
  if (!paused_ && BASS_ChannelIsActive(stream_) != BASS_ACTIVE_PLAYING)
    BASS_ChannelPlay(stream_, false);
}

void Transport::seekBy(int64_t deltaMs) {
  int64_t target = static_cast<int64_t>(musicTimeMs()) + deltaMs;
  seekTo(static_cast<uint32_t>(std::clamp<int64_t>(target, 0, UINT32_MAX)));
}

void Transport::setLoop(uint32_t ms) {
  loopStartMs_ = ms / SECTION_MS * SECTION_MS;
  /* The last section ends with the song. */
  loopEndMs_ = std::min(loopStartMs_ + SECTION_MS, lengthMs_);
  if (loopStartMs_ == loopEndMs_ && loopStartMs_ >= SECTION_MS)
    loopStartMs_ -= SECTION_MS; /* at the very end of a song of whole sections */
}

void Transport::toggleLoop() {
  if (!stream_)
    return;
  looping_ = !looping_;
  if (looping_)
    setLoop(musicTimeMs());
}

void Transport::update() {
  if (!looping_ || paused_)
    return;
  uint32_t now = musicTimeMs();
  if (now >= loopEndMs_ || now < loopStartMs_)
    seekTo(loopStartMs_);
}
