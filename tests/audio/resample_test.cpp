/* Files at every MP3 rate but the clock's own are resampled to 44.1 kHz:
   their tones read as the same tones encoded at 44.1 kHz do, their length
   in milliseconds is the file's, and seeking stays exact. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/bass.h"
#include "audio/spectrum.h"
#include "audio_test_util.h"

namespace {

// BASS_ChannelGetData's return on failure, which also comes at the end of a decode stream;
// decodeAll reads until it sees this.
const DWORD FAILED = static_cast<DWORD>(-1);
const int TONE_A_BIN = 12; /* 0.4 on the left (both sides in mono) */

struct RateCase {
  long rate;
  int toneBBin; /* 0.1 on the right (both sides in mono) */
};

// Seven rates, each run in stereo and in mono below, for fourteen cases. toneBBin is the bin where
// tone B is checked for that rate, both in the reference and in the file.
const RateCase RATES[] = {{8000, 35},   {11025, 48},  {16000, 70}, {22050, 96},
                          {24000, 104}, {32000, 139}, {48000, 174}};

/* A whole decode stream, read through the calls. */
std::vector<int16_t> decodeAll(const std::string &path, QWORD *length) {
  // Reads 16384 bytes at a time until the stream reports failure. got is in bytes, so got / 2
  // samples are kept. *length is the stream's own byte length, taken before any data is read, so
  // the caller can compare it with what was decoded.
  std::vector<int16_t> all;
  HSTREAM h = BASS_StreamCreateFile(false, path.c_str(), 0, 0, BASS_STREAM_DECODE);
  *length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
  std::vector<int16_t> buffer(2 * 4096);
  DWORD got;
  while ((got = BASS_ChannelGetData(h, buffer.data(), 4 * 4096)) != FAILED)
    all.insert(all.end(), buffer.begin(), buffer.begin() + got / 2);
  return all;
}

/* The spectrum of one channel, 512 frames centred on `frame`. */
std::vector<float> channelSpectrum(const std::vector<int16_t> &song, int channel,
                                   size_t frame) {
  // Samples are interleaved left then right, so frame f of channel c sits at 2f + c. The window
  // starts at frame - SIZE/2 and runs for SIZE frames, so frame must lie at least SIZE/2 from both
  // ends of song. Dividing by 32768 puts 16-bit samples in [-1, 1).
  std::vector<float> window(Spectrum::SIZE), out(Spectrum::BINS);
  for (int i = 0; i < Spectrum::SIZE; i++)
    window[i] = song[2 * (frame - Spectrum::SIZE / 2 + i) + channel] / 32768.0f;
  Spectrum spectrum;
  spectrum.compute(window.data(), out.data());
  return out;
}

class Resampling : public testing::TestWithParam<std::tuple<RateCase, bool>> {
protected:
  // Device 0 is no sound device, so BASS only decodes, at the 44100 Hz both files are compared at.
  // A failing assertion here skips the test body.
  void SetUp() override { ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)); }
  void TearDown() override { BASS_Free(); }
};

} // namespace

TEST_P(Resampling, TonesReadAsAt44kAndTheLengthIsTheFilesOwn) {
  const RateCase &c = std::get<0>(GetParam());
  const bool stereo = std::get<1>(GetParam());
  // For example rates/8000_stereo.mp3.
  std::string name =
      "rates/" + std::to_string(c.rate) + (stereo ? "_stereo" : "_mono") + ".mp3";
  QWORD length = 0, referenceLength = 0;
  std::vector<int16_t> song = decodeAll(fixturePath(name), &length);
  std::vector<int16_t> reference =
      decodeAll(fixturePath("rates/44100_reference.mp3"), &referenceLength);
  /* One second, to the byte: 1000 ms at 176.4 bytes a millisecond. */
  EXPECT_EQ(length, 176400u);
  // The bytes actually decoded, two per sample, must match the stream's claimed length.
  EXPECT_EQ(song.size() * 2, length);
  ASSERT_EQ(reference.size() * 2, 176400u);

  // The middle of one second's 44100 frames, so the window lies well inside both decodes.
  const size_t middle = 22050;
  std::vector<float> left = channelSpectrum(song, 0, middle);
  std::vector<float> right = channelSpectrum(song, 1, middle);
  std::vector<float> refLeft = channelSpectrum(reference, 0, middle);
  std::vector<float> refRight = channelSpectrum(reference, 1, middle);
  // The reference is checked on its own first, so a wrong reference shows as such and not as a
  // resampling error.
  EXPECT_NEAR(refLeft[TONE_A_BIN], 0.4, 0.02);
  EXPECT_NEAR(refRight[c.toneBBin], 0.1, 0.005);
  EXPECT_NEAR(left[TONE_A_BIN], refLeft[TONE_A_BIN], 0.05 * refLeft[TONE_A_BIN]);
  // In mono both tones are on both sides, so tone B is looked for on the left as well.
  const std::vector<float> &withB = stereo ? right : left;
  EXPECT_NEAR(withB[c.toneBBin], refRight[c.toneBBin], 0.05 * refRight[c.toneBBin]);
  if (stereo) {
    EXPECT_LT(left[c.toneBBin], 0.01) << "tone B on the left";
    EXPECT_LT(right[TONE_A_BIN], 0.01) << "tone A on the right";
  } else {
    // Mono decodes to two equal channels, so the two spectra must match value for value.
    EXPECT_EQ(left, right) << "mono not the same on both sides";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Resampling, testing::Combine(testing::ValuesIn(RATES), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<RateCase, bool>> &info) {
      // Gives test names such as 8000Stereo.
      return std::to_string(std::get<0>(info.param).rate) +
             (std::get<1>(info.param) ? "Stereo" : "Mono");
    });

// After a seek, reading must give the same bytes as a decode from the start at that offset, for
// one upsampled and one downsampled file.
TEST(ResampledSeek, ReadsWhatDecodingFromTheStartReads) {
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  for (const char *name : {"rates/8000_stereo.mp3", "rates/48000_mono.mp3"}) {
    SCOPED_TRACE(name);
    QWORD length = 0;
    std::vector<int16_t> song = decodeAll(fixturePath(name), &length);
    HSTREAM h =
        BASS_StreamCreateFile(false, fixturePath(name).c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    // The frames come out of order, so seeks go back as well as forward. They cover both ends, two
    // neighbouring frames, and 44000, where only 100 frames are left.
    for (size_t frame : {30000u, 1u, 22050u, 22051u, 44000u, 0u}) {
      SCOPED_TRACE(frame);
      // Positions are in bytes, 4 per frame for two 16-bit channels, mono files included.
      ASSERT_TRUE(BASS_ChannelSetPosition(h, 4 * frame, BASS_POS_BYTE));
      std::vector<int16_t> got(2 * 1000);
      DWORD bytes = BASS_ChannelGetData(h, got.data(), 4 * 1000);
      ASSERT_NE(bytes, FAILED);
      // At frame 44000 of 44100 this is 100, so 400 bytes are expected.
      size_t frames = std::min<size_t>(1000, song.size() / 2 - frame);
      EXPECT_EQ(bytes, 4 * frames);
      EXPECT_EQ(0, std::memcmp(got.data(), song.data() + 2 * frame, 4 * frames));
    }
  }
  BASS_Free();
}
