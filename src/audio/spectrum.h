/* The spectrum the show sees: 512 mono samples in, 256 magnitudes out. A
   periodic Hann window, scaled so that a full-scale sine at a bin centre reads
   1.0 (the DC bin likewise for a constant). Pure, and allocation-free per
   call: the window and the FFT plan are made once. */
#ifndef QM_AUDIO_SPECTRUM_H
#define QM_AUDIO_SPECTRUM_H

#include <kiss_fftr.h>

class Spectrum {
public:
  static const int SIZE = 512;
  static const int BINS = SIZE / 2;

  Spectrum();
  ~Spectrum();
  Spectrum(const Spectrum &) = delete;
  Spectrum &operator=(const Spectrum &) = delete;

  /* samples: SIZE values in [-1, 1]; magnitudes: BINS values. */
  void compute(const float *samples, float *magnitudes);

private:
  kiss_fftr_cfg plan_;
  float window_[SIZE];
  float windowed_[SIZE];
  kiss_fft_cpx bins_[SIZE / 2 + 1];
};

#endif
