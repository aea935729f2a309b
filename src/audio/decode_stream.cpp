/*
 * Hands frames to the caller on demand and keeps each decoded frame in a small history ring for
 * the spectrum. pending_ holds frames decoded ahead of position_, which lets readMono look past
 * the read position. read drains pending_ before asking the decoder, and seek drops pending_ and
 * refills the lead window.
 */
#include "audio/decode_stream.h"

#include <algorithm>
#include <cstring>

#include "audio/audio_format.h"

size_t DecodeStream::read(int16_t *out, size_t maxFrames) {
  size_t fromPending = std::min(maxFrames, pending_.size() / AUDIO_CHANNELS);
  if (fromPending > 0) { /* an empty vector's data may be null */
    std::memcpy(out, pending_.data(), fromPending * FRAME_BYTES);
    // Keeps pending_ starting at position_ by dropping the handed-out frames from its front.
    pending_.erase(pending_.begin(), pending_.begin() + fromPending * AUDIO_CHANNELS);
  }
  size_t done = fromPending;
  /* The rest straight from the decoder, kept for the spectrum on the way. */
  while (done < maxFrames) {
    uint64_t first = decoder_.position();
    size_t n = decoder_.read(out + done * AUDIO_CHANNELS, maxFrames - done);
    if (n == 0)
      break;
    history_.write(first, out + done * AUDIO_CHANNELS, n);
    done += n;
  }
  position_ += done;
  return done;
}

bool DecodeStream::seek(uint64_t frame) {
  // Example: a seek to 1000 starts the decoder at 744 and decodes 256 frames into the history
  // only, leaving it at 1000. A seek to 100 starts at 0.
  uint64_t lead = std::min<uint64_t>(frame, LEAD_FRAMES);
  if (!decoder_.seek(frame - lead))
    return false;
  validFrom_ = decoder_.position();
  int16_t chunk[LEAD_FRAMES * AUDIO_CHANNELS];
  size_t n = decoder_.read(chunk, static_cast<size_t>(std::min<uint64_t>(
                                      LEAD_FRAMES, frame - decoder_.position())));
  history_.write(validFrom_, chunk, n);
  pending_.clear();
  position_ = decoder_.position();
  return true;
}

bool DecodeStream::atEnd() {
  // Decodes one frame ahead when none is pending, so the end shows only once the decoder gives
  // nothing more.
  decodeAhead(1);
  return pending_.empty();
}

void DecodeStream::decodeAhead(size_t frames) {
  while (pending_.size() / AUDIO_CHANNELS < frames) {
    size_t have = pending_.size() / AUDIO_CHANNELS;
    pending_.resize(frames * AUDIO_CHANNELS);
    uint64_t first = decoder_.position();
    size_t n = decoder_.read(pending_.data() + have * AUDIO_CHANNELS, frames - have);
    pending_.resize((have + n) * AUDIO_CHANNELS);
    if (n == 0)
      return;
    history_.write(first, pending_.data() + have * AUDIO_CHANNELS, n);
  }
}

void DecodeStream::readMono(int64_t first, size_t n, float *out) {
  int64_t last = first + static_cast<int64_t>(n);
  if (last > static_cast<int64_t>(position_))
    decodeAhead(static_cast<size_t>(last - static_cast<int64_t>(position_)));
  history_.readMono(first, n, validFrom_, decoder_.position(), out);
}
