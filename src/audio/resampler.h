/* A file's own rate to the clock's 44 100 Hz, with libsyn123's resampler
   (low-pass filtered, not sample dropping). Float samples in, float samples
   out, interleaved, channel count unchanged. */
#ifndef QM_AUDIO_RESAMPLER_H
#define QM_AUDIO_RESAMPLER_H

#include <cstddef>
#include <cstdint>

struct syn123_struct;

class Resampler {
public:
  Resampler() = default;
  ~Resampler();
  Resampler(const Resampler &) = delete;
  Resampler &operator=(const Resampler &) = delete;

  /* False if the rate cannot be resampled. */
  bool open(long inRate, int channels);

  /* Room needed for the output of `frames` input frames. */
  size_t maxOutput(size_t frames) const;
  /* Resamples `frames` input frames, returns the output frames written. */
  size_t process(float *in, size_t frames, float *out);

  /* Output frames of a whole stream of `frames` input frames, exact; -1 if
     it cannot be told. */
  static int64_t totalOutput(long inRate, int64_t frames);

private:
  syn123_struct *handle_ = nullptr;
  long inRate_ = 0;
};

#endif
