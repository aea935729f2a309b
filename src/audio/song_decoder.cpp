/*
 * Serves the song's frames in order. A 44.1 kHz file decodes straight into the caller's buffer.
 * Any other rate goes through the Resampler, and its float output is converted to 16-bit stereo in
 * ready_, from which reads copy. seek restarts through start when going backwards, then decodes
 * forward and drops the frames. scanned_ caches the exact length, taken from a separate scan or
 * from position_ once the end is read.
 */
#include "audio/song_decoder.h"

#include <mpg123.h>
#include <syn123.h>

#include <algorithm>
#include <cstring>

#include "audio/audio_format.h"

/* One MPEG frame holds at most 1152 samples a channel. */
static const size_t NATIVE_CHUNK_FRAMES = 1152;
/* Frames decoded and dropped at a time while skipping to a seek target. */
static const size_t SKIP_CHUNK_FRAMES = 4096;

bool SongDecoder::start() {
  std::unique_ptr<Mp3File> file(new Mp3File);
  if (!file->open(file_))
    return false;
  const Mp3Format &format = file->format();
  std::unique_ptr<Resampler> resampler;
  // Buffers are sized once, for one largest MPEG frame's resampled output, so decoding never grows
  // them.
  if (format.rate != AUDIO_RATE) {
    resampler.reset(new Resampler);
    if (!resampler->open(format.rate, format.channels))
      return false;
    size_t channels = static_cast<size_t>(format.channels);
    size_t most = resampler->maxOutput(NATIVE_CHUNK_FRAMES);
    native_.assign(NATIVE_CHUNK_FRAMES * channels, 0.0f);
    resampled_.assign(most * channels, 0.0f);
    mono_.assign(most, 0);
    ready_.assign(most * AUDIO_CHANNELS, 0);
  }
  decoder_.swap(file);
  resampler_.swap(resampler);
  readyFrames_ = readyAt_ = 0;
  position_ = 0;
  ended_ = false;
  return true;
}

bool SongDecoder::open(const char *path) {
  std::shared_ptr<const SongFile> file = SongFile::open(path);
  if (!file)
    return false;
  file_.swap(file);
  if (!start()) {
    file_.swap(file); /* the old one, if any, stays */
    return false;
  }
  scanned_ = -2;
  return true;
}

void SongDecoder::convert(size_t n) {
  const size_t floatBytes = sizeof(float), shortBytes = sizeof(int16_t);
  // Two channels convert straight into ready_. Any other count is treated as one channel: it
  // converts into mono_ and is then copied to both sides.
  if (decoder_->format().channels == AUDIO_CHANNELS) {
    syn123_conv(ready_.data(), MPG123_ENC_SIGNED_16, ready_.size() * shortBytes,
                resampled_.data(), MPG123_ENC_FLOAT_32, n * AUDIO_CHANNELS * floatBytes,
                nullptr, nullptr, nullptr);
  } else {
    syn123_conv(mono_.data(), MPG123_ENC_SIGNED_16, mono_.size() * shortBytes,
                resampled_.data(), MPG123_ENC_FLOAT_32, n * floatBytes, nullptr, nullptr,
                nullptr);
    syn123_mono2many(ready_.data(), mono_.data(), AUDIO_CHANNELS, shortBytes, n);
  }
  readyFrames_ = n;
  readyAt_ = 0;
}

size_t SongDecoder::readResampled(int16_t *out, size_t maxFrames) {
  size_t done = 0;
  while (done < maxFrames) {
    // When ready_ is used up, one MPEG frame is decoded and resampled into it. A decode of 0 ends
    // the call short.
    if (readyAt_ == readyFrames_) {
      size_t n = decoder_->read(native_.data(), NATIVE_CHUNK_FRAMES);
      if (n == 0)
        break;
      /* A few input frames may give no output yet; the loop reads on. */
      convert(resampler_->process(native_.data(), n, resampled_.data()));
      continue;
    }
    size_t take = std::min(maxFrames - done, readyFrames_ - readyAt_);
    std::memcpy(out + done * AUDIO_CHANNELS, ready_.data() + readyAt_ * AUDIO_CHANNELS,
                take * FRAME_BYTES);
    readyAt_ += take;
    done += take;
  }
  return done;
}

size_t SongDecoder::read(int16_t *out, size_t maxFrames) {
  size_t done = 0;
  // Loops because a source may give fewer frames than asked before its end. Only a read of 0 sets
  // ended_, which stays set until start runs again.
  while (decoder_ && !ended_ && done < maxFrames) {
    size_t n = resampler_ ? readResampled(out + done * AUDIO_CHANNELS, maxFrames - done)
                          : decoder_->read(out + done * AUDIO_CHANNELS, maxFrames - done);
    if (n == 0)
      ended_ = true;
    done += n;
  }
  position_ += done;
  if (ended_)
    scanned_ = static_cast<int64_t>(position_); /* exact, and kept after a seek back */
  return done;
}

bool SongDecoder::seek(uint64_t frame) {
  if (!decoder_)
    return false;
  /* A fresh decoder, so the frames match a decode from the start. */
  if (frame < position_ && !start())
    return false;
  // Skips in chunks no larger than the distance left, so it stops exactly on `frame`. For example,
  // going from 0 to 10000 reads 4096, 4096, then 1808.
  int16_t scratch[SKIP_CHUNK_FRAMES * AUDIO_CHANNELS];
  while (position_ < frame && !ended_)
    read(scratch,
         static_cast<size_t>(std::min<uint64_t>(SKIP_CHUNK_FRAMES, frame - position_)));
  return true;
}

// A failed scan stores -1, which is not -2, so it is never retried.
int64_t SongDecoder::length() {
  if (scanned_ == -2)
    scanned_ = scanLength(file_);
  return scanned_;
}

/* A count of the file's own frames as the clock's. */
static int64_t clockFrames(const Mp3File &file, int64_t frames) {
  if (frames < 0 || file.format().rate == AUDIO_RATE)
    return frames;
  return Resampler::totalOutput(file.format().rate, frames);
}

int64_t SongDecoder::scanLength(const std::shared_ptr<const SongFile> &song) {
  Mp3File file;
  return file.open(song) ? clockFrames(file, file.scanFrames()) : -1;
}

int64_t SongDecoder::announcedLength(const std::shared_ptr<const SongFile> &song) {
  Mp3File file;
  return file.open(song) ? clockFrames(file, file.announcedFrames()) : -1;
}
