#include "audio/mp3_file.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

/* A decode error is usually one damaged frame, so it is skipped; this many in
   a row without a sample decoded means the rest is garbage. */
static const int MAX_FAILURES_IN_A_ROW = 8;

Mp3File::~Mp3File() {
  if (handle_) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }
  if (fd_ >= 0)
    close(fd_);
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
    ok = rates[i] == Mp3File::RATE
             ? mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16) ==
                   MPG123_OK
             : mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO,
                             MPG123_ENC_FLOAT_32) == MPG123_OK;
  if (!ok) {
    mpg123_delete(mh);
    return nullptr;
  }
  return mh;
}

/* Opened without waiting (a FIFO with no writer would block for ever), then
   kept only if it is a regular file, and made blocking again for reading. */
static int openRegularFile(const char *path) {
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat st;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

static bool formatOf(mpg123_handle *mh, Mp3Format *format) {
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK)
    return false;
  format->rate = rate;
  format->channels = channels;
  format->floats = encoding == MPG123_ENC_FLOAT_32;
  if (rate == Mp3File::RATE)
    return channels == 2 && encoding == MPG123_ENC_SIGNED_16;
  return (channels == 1 || channels == 2) && format->floats;
}

bool Mp3File::open(const char *path) {
  if (handle_ || !path)
    return false;
  int fd = openRegularFile(path);
  if (fd < 0)
    return false;
  mpg123_handle *mh = newDecoder();
  /* Reads up to the first frame: an empty or frameless file fails here. */
  if (!mh || mpg123_open_fd(mh, fd) != MPG123_OK || !formatOf(mh, &format_)) {
    if (mh) {
      mpg123_close(mh);
      mpg123_delete(mh);
    }
    close(fd);
    return false;
  }
  handle_ = mh;
  fd_ = fd;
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
    if (bytes >= frameBytes)
      return bytes / frameBytes;
    if (result == MPG123_DONE)
      break;
    if (result == MPG123_NEW_FORMAT) {
      Mp3Format now;
      if (!formatOf(handle_, &now) || now.rate != format_.rate ||
          now.channels != format_.channels)
        break; /* the resampler is set up for the first format only */
    }
    /* Errors (and a repeated announcement of the same format) bring nothing
       this time round. */
    failures++;
  }
  ended_ = true;
  return 0;
}

int64_t Mp3File::scanFrames() {
  if (!handle_ || mpg123_scan(handle_) != MPG123_OK)
    return -1;
  off_t frames = mpg123_length(handle_);
  return frames >= 0 ? static_cast<int64_t>(frames) : -1;
}
