#include "audio/mp3_file.h"

#include <mpg123.h>

#include <cstdio>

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
  long flags = MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_QUIET;
  bool ok =
      mpg123_param(mh, MPG123_FLAGS, flags, 0) == MPG123_OK &&
      mpg123_param(mh, MPG123_FORCE_RATE, AUDIO_RATE, 0) == MPG123_OK &&
      mpg123_format_none(mh) == MPG123_OK &&
      mpg123_format(mh, AUDIO_RATE, MPG123_STEREO, MPG123_ENC_SIGNED_16) == MPG123_OK;
  if (!ok) {
    mpg123_delete(mh);
    return nullptr;
  }
  return mh;
}

bool Mp3File::open(const char *path) {
  if (handle_ || !path)
    return false;
  mpg123_handle *mh = newDecoder();
  if (!mh)
    return false;
  if (mpg123_open(mh, path) != MPG123_OK) {
    mpg123_delete(mh);
    return false;
  }
  /* Reads up to the first frame: an empty or frameless file fails here. */
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK ||
      rate != AUDIO_RATE || channels != AUDIO_CHANNELS ||
      encoding != MPG123_ENC_SIGNED_16) {
    mpg123_close(mh);
    mpg123_delete(mh);
    return false;
  }
  handle_ = mh;
  return true;
}

size_t Mp3File::read(int16_t *out, size_t maxFrames) {
  if (!handle_ || ended_)
    return 0;
  int failures = 0;
  while (failures < MAX_FAILURES_IN_A_ROW) {
    size_t bytes = 0;
    int result = mpg123_read(handle_, out, maxFrames * FRAME_BYTES, &bytes);
    if (bytes >= FRAME_BYTES)
      return bytes / FRAME_BYTES;
    if (result == MPG123_DONE)
      break;
    /* MPG123_NEW_FORMAT and errors alike bring nothing this time round. */
    failures++;
  }
  ended_ = true;
  return 0;
}

bool Mp3File::rewind() {
  if (!handle_ || mpg123_seek(handle_, 0, SEEK_SET) < 0)
    return false;
  ended_ = false;
  return true;
}

int64_t Mp3File::scanFrames() {
  if (!handle_ || mpg123_scan(handle_) != MPG123_OK)
    return -1;
  off_t frames = mpg123_length(handle_);
  return frames >= 0 ? static_cast<int64_t>(frames) : -1;
}
