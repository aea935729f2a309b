#include "audio/decode_stream.h"

#include <algorithm>
#include <cstring>

size_t DecodeStream::read(int16_t *out, size_t maxFrames) {
  size_t fromPending = std::min(maxFrames, pending_.size() / 2);
  std::memcpy(out, pending_.data(), fromPending * 4);
  pending_.erase(pending_.begin(), pending_.begin() + fromPending * 2);
  size_t done = fromPending;
  /* The rest straight from the decoder, kept for the spectrum on the way. */
  while (done < maxFrames) {
    uint64_t first = decoder_.position();
    size_t n = decoder_.read(out + done * 2, maxFrames - done);
    if (n == 0)
      break;
    history_.write(first, out + done * 2, n);
    done += n;
  }
  position_ += done;
  return done;
}

bool DecodeStream::seek(uint64_t frame) {
  uint64_t lead = std::min<uint64_t>(frame, LEAD_FRAMES);
  if (!decoder_.seek(frame - lead))
    return false;
  validFrom_ = decoder_.position();
  int16_t chunk[LEAD_FRAMES * 2];
  size_t n = decoder_.read(chunk, static_cast<size_t>(frame - decoder_.position()));
  history_.write(validFrom_, chunk, n);
  pending_.clear();
  position_ = decoder_.position();
  return true;
}

bool DecodeStream::atEnd() {
  decodeAhead(1);
  return pending_.empty();
}

void DecodeStream::decodeAhead(size_t frames) {
  while (pending_.size() / 2 < frames) {
    size_t have = pending_.size() / 2;
    pending_.resize((have + (frames - have)) * 2);
    uint64_t first = decoder_.position();
    size_t n = decoder_.read(pending_.data() + have * 2, frames - have);
    pending_.resize((have + n) * 2);
    if (n == 0)
      return;
    history_.write(first, pending_.data() + have * 2, n);
  }
}

void DecodeStream::readMono(int64_t first, size_t n, float *out) {
  int64_t last = first + static_cast<int64_t>(n);
  if (last > static_cast<int64_t>(position_))
    decodeAhead(static_cast<size_t>(last - static_cast<int64_t>(position_)));
  history_.readMono(first, n, validFrom_, decoder_.position(), out);
}
