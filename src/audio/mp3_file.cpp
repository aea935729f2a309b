#include "audio/mp3_file.h"

#include <mpg123.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "audio/audio_format.h"

/* A decode error is usually one damaged frame, so it is skipped; this many in
   a row without a sample decoded means the rest is garbage. */
static const int MAX_FAILURES_IN_A_ROW = 8;

Mp3File::~Mp3File() {
  if (handle_) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }
}

static mpg123_handle *newDecoder() {
  int err = MPG123_OK;
  mpg123_handle *mh = mpg123_new(nullptr, &err);
  if (!mh)
    return nullptr;
  /* Quiet: the player's standard error carries only its own reports. */
  bool ok =
      mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0) == MPG123_OK &&
      mpg123_format_none(mh) == MPG123_OK;
  const long *rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; ok && i < count; i++)
    ok = rates[i] == AUDIO_RATE ? mpg123_format(mh, rates[i], MPG123_STEREO,
                                                MPG123_ENC_SIGNED_16) == MPG123_OK
                                : mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO,
                                                MPG123_ENC_FLOAT_32) == MPG123_OK;
  if (!ok) {
    mpg123_delete(mh);
    return nullptr;
  }
  return mh;
}

ssize_t Mp3File::readSome(void *reader, void *buffer, size_t bytes) {
  Reader *r = static_cast<Reader *>(reader);
  unsigned char *out = static_cast<unsigned char *>(buffer);
  size_t done = 0;
  while (done < bytes) {
    off_t at = r->offset;
    if (at < r->blockAt || at >= r->blockAt + static_cast<off_t>(r->blockBytes)) {
      /* Large reads go straight to the caller; a short one fills the block. */
      bool direct = bytes - done >= Reader::BLOCK_BYTES;
      ssize_t n = direct ? r->file->readAt(out + done, bytes - done, at)
                         : r->file->readAt(r->block, Reader::BLOCK_BYTES, at);
      if (n < 0)
        return done > 0 ? static_cast<ssize_t>(done) : n;
      if (n == 0)
        break;
      if (direct) {
        done += static_cast<size_t>(n);
        r->offset += n;
        continue;
      }
      r->blockAt = at;
      r->blockBytes = static_cast<size_t>(n);
    }
    size_t inBlock = r->blockBytes - static_cast<size_t>(at - r->blockAt);
    size_t take = bytes - done < inBlock ? bytes - done : inBlock;
    std::memcpy(out + done, r->block + (at - r->blockAt), take);
    done += take;
    r->offset += static_cast<off_t>(take);
  }
  return static_cast<ssize_t>(done);
}

off_t Mp3File::seekTo(void *reader, off_t offset, int whence) {
  Reader *r = static_cast<Reader *>(reader);
  off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->offset : r->file->size();
  /* No overflow: file offsets are far from the type's ends. */
  if (base < 0 || (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) ||
      offset < -base || offset > INT64_MAX / 2)
    return -1;
  r->offset = base + offset;
  return r->offset;
}

static bool formatOf(mpg123_handle *mh, Mp3Format *format) {
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK)
    return false;
  format->rate = rate;
  format->channels = channels;
  format->floats = encoding == MPG123_ENC_FLOAT_32;
  if (rate == AUDIO_RATE)
    return channels == AUDIO_CHANNELS && encoding == MPG123_ENC_SIGNED_16;
  return (channels == 1 || channels == 2) && format->floats;
}

bool Mp3File::open(std::shared_ptr<const SongFile> file) {
  if (handle_ || !file)
    return false;
  reader_.file = std::move(file);
  reader_.offset = 0;
  reader_.blockBytes = 0;
  mpg123_handle *mh = newDecoder();
  /* Reads up to the first frame: an empty or frameless file fails here. */
  if (!mh || mpg123_replace_reader_handle(mh, &readSome, &seekTo, nullptr) != MPG123_OK ||
      mpg123_open_handle(mh, &reader_) != MPG123_OK || !formatOf(mh, &format_)) {
    if (mh) {
      mpg123_close(mh);
      mpg123_delete(mh);
    }
    reader_.file.reset();
    return false;
  }
  handle_ = mh;
  return true;
}

size_t Mp3File::read(void *out, size_t maxFrames) {
  if (!handle_ || ended_)
    return 0;
  const size_t frameBytes = format_.frameBytes();
  int failures = 0;
  while (failures < MAX_FAILURES_IN_A_ROW) {
    size_t bytes = 0;
    int result = mpg123_read(handle_, out, maxFrames * frameBytes, &bytes);
    /* The change is announced once, often together with the last frames of
       the old format: they are still given out, and the song ends after
       them, however the reads happen to fall. */
    if (result == MPG123_NEW_FORMAT && !sameFormat())
      ended_ = true; /* the resampler is set up for the first format only */
    if (bytes >= frameBytes)
      return bytes / frameBytes;
    if (ended_ || result == MPG123_DONE)
      break;
    /* Errors (and a repeated announcement of the same format) bring nothing
       this time round. */
    failures++;
  }
  ended_ = true;
  return 0;
}

bool Mp3File::sameFormat() const {
  Mp3Format now;
  return formatOf(handle_, &now) && now.rate == format_.rate &&
         now.channels == format_.channels;
}

int64_t Mp3File::scanFrames() {
  if (!handle_ || mpg123_scan(handle_) != MPG123_OK)
    return -1;
  off_t frames = mpg123_length(handle_);
  return frames >= 0 ? static_cast<int64_t>(frames) : -1;
}

int64_t Mp3File::announcedFrames() {
  off_t frames = handle_ ? mpg123_length(handle_) : -1;
  return frames >= 0 ? static_cast<int64_t>(frames) : -1;
}
