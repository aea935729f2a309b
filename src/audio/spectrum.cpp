#include "audio/spectrum.h"

#include <cmath>

Spectrum::Spectrum() : plan_(kiss_fftr_alloc(SIZE, 0, nullptr, nullptr)) {
  /* Periodic (not symmetric) Hann: its mean is exactly 1/2, which the
     scaling below undoes. */
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < SIZE; i++)
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * i / SIZE));
}

Spectrum::~Spectrum() { kiss_fftr_free(plan_); }

void Spectrum::compute(const float *samples, float *magnitudes) {
  if (!plan_) {
    for (int k = 0; k < BINS; k++)
      magnitudes[k] = 0.0f;
    return;
  }
  for (int i = 0; i < SIZE; i++)
    windowed_[i] = samples[i] * window_[i];
  kiss_fftr(plan_, windowed_, bins_);
  /* A sine of amplitude a gives a * N/4 in its bin, a constant c gives c * N/2. */
  const float dcScale = 2.0f / SIZE, scale = 4.0f / SIZE;
  for (int k = 0; k < BINS; k++) {
    float magnitude = std::sqrt(bins_[k].r * bins_[k].r + bins_[k].i * bins_[k].i);
    magnitudes[k] = magnitude * (k == 0 ? dcScale : scale);
  }
}
