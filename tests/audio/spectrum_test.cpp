#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/spectrum.h"
#include "audio_test_util.h"

static const double BIN_HZ = 44100.0 / Spectrum::SIZE;

TEST(Spectrum, SilenceIsAllZeros) {
  Spectrum spectrum;
  std::vector<float> silence(Spectrum::SIZE, 0.0f), out(Spectrum::BINS, -1.0f);
  spectrum.compute(silence.data(), out.data());
  for (float v : out)
    EXPECT_EQ(v, 0.0f);
}

TEST(Spectrum, SineAtBinCentrePeaksThereAtItsAmplitude) {
  struct Case {
    int bin;
    double amplitude;
  } cases[] = {{1, 1.0}, {12, 1.0}, {32, 1.0}, {32, 0.5}, {100, 0.25}, {255, 1.0}};
  Spectrum spectrum;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "bin " << c.bin << " amplitude " << c.amplitude);
    std::vector<float> in = sine(c.bin * BIN_HZ, c.amplitude, Spectrum::SIZE);
    std::vector<float> out(Spectrum::BINS);
    spectrum.compute(in.data(), out.data());
    EXPECT_NEAR(out[c.bin], c.amplitude, 1e-4);
    /* The Hann window spreads a bin-centred sine over its two neighbours at
       half height and nowhere else (bin 0 excepted: there the two halves of a
       real sine cancel). */
    for (int k = 0; k < Spectrum::BINS; k++) {
      double expected = k == c.bin                            ? c.amplitude
                        : (std::abs(k - c.bin) == 1 && k > 0) ? c.amplitude / 2
                                                              : 0.0;
      EXPECT_NEAR(out[k], expected, 1e-4) << "bin " << k;
    }
  }
}

TEST(Spectrum, ConstantShowsInDcAtItsValue) {
  Spectrum spectrum;
  std::vector<float> in(Spectrum::SIZE, 0.5f), out(Spectrum::BINS);
  spectrum.compute(in.data(), out.data());
  EXPECT_NEAR(out[0], 0.5, 1e-5);
  EXPECT_NEAR(out[1], 0.5, 1e-5); /* the window's own leakage, at sine scale */
  for (int k = 2; k < Spectrum::BINS; k++)
    EXPECT_LT(out[k], 1e-5) << "bin " << k;
}

TEST(Spectrum, SineBetweenBinsPeaksInTheNearestBin) {
  Spectrum spectrum;
  std::vector<float> in = sine(40.3 * BIN_HZ, 1.0, Spectrum::SIZE), out(Spectrum::BINS);
  spectrum.compute(in.data(), out.data());
  int peak = 0;
  for (int k = 1; k < Spectrum::BINS; k++)
    if (out[k] > out[peak])
      peak = k;
  EXPECT_EQ(peak, 40);
  EXPECT_GT(out[40], 0.8); /* the Hann window's scalloping loss is under 1.5 dB */
}
