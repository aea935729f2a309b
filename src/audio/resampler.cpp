/*
 * Wraps one libsyn123 handle that turns float frames at a file's rate into AUDIO_RATE, keeping the
 * channel count. open must succeed before process gives any output, and a second open is refused
 * rather than replacing the handle.
 */
#include "audio/resampler.h"

#include <syn123.h>

#include "audio/audio_format.h"

Resampler::~Resampler() {
  if (handle_)
    syn123_del(handle_);
}

bool Resampler::open(long inRate, int channels) {
  if (handle_)
    return false;
  int err = SYN123_OK;
  syn123_handle *sh = syn123_new(AUDIO_RATE, channels, MPG123_ENC_FLOAT_32, 0, &err);
  if (!sh)
    return false;
  /* The full-quality mode (108 dB), without smoothing: the ratio never
     changes. */
  if (syn123_setup_resample(sh, inRate, AUDIO_RATE, channels, 0, 0) != SYN123_OK) {
    syn123_del(sh);
    return false;
  }
  handle_ = sh;
  inRate_ = inRate;
  return true;
}

size_t Resampler::maxOutput(size_t frames) const {
  return syn123_resample_count(inRate_, AUDIO_RATE, frames);
}

size_t Resampler::process(float *in, size_t frames, float *out) {
  return handle_ ? syn123_resample(handle_, out, in, frames) : 0;
}

int64_t Resampler::totalOutput(long inRate, int64_t frames) {
  off_t total = syn123_resample_total(inRate, AUDIO_RATE, static_cast<off_t>(frames));
  // A negative total from the library becomes the -1 that callers read as "cannot be told".
  return total >= 0 ? static_cast<int64_t>(total) : -1;
}
