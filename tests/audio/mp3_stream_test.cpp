#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/mp3_stream.h"
#include "audio/spectrum.h"
#include "audio_test_util.h"

namespace {

struct Decoded {
  bool opened = false;
  bool hung = false;
  std::vector<int16_t> samples;
};

/* Everything the stream's decoder thread puts through its ring. */
Decoded decodeThroughStream(const std::string &path) {
  Decoded d;
  Mp3Stream stream;
  d.opened = stream.open(path.c_str());
  if (!d.opened)
    return d;
  /* Only a guard against a hang: a healthy decode takes a fraction of this. */
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<int16_t> buffer(2 * 4096);
  for (;;) {
    bool all = stream.decodedAll();
    size_t n = stream.ring().pop(buffer.data(), 4096);
    d.samples.insert(d.samples.end(), buffer.begin(), buffer.begin() + 2 * n);
    if (n == 0 && all)
      break;
    if (std::chrono::steady_clock::now() > giveUp) {
      d.hung = true;
      break;
    }
    if (n == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return d;
}

std::string littleEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; i++)
    out += static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

/* A real WAV file: a second of a 16-bit mono sine. */
std::string waveFile() {
  std::vector<float> s = sine(440, 0.5, 44100);
  std::string pcm;
  for (float v : s)
    pcm += littleEndian(static_cast<uint16_t>(static_cast<int16_t>(v * 32767)), 2);
  return "RIFF" + littleEndian(36 + static_cast<uint32_t>(pcm.size()), 4) + "WAVEfmt " +
         littleEndian(16, 4) + littleEndian(1, 2) + littleEndian(1, 2) +
         littleEndian(44100, 4) + littleEndian(88200, 4) + littleEndian(2, 2) +
         littleEndian(16, 2) + "data" +
         littleEndian(static_cast<uint32_t>(pcm.size()), 4) + pcm;
}

/* An ID3v2.3 tag of `size` bytes of padding, sizes in its 7-bit form. */
std::string id3Tag(uint32_t size) {
  std::string header = "ID3\x03";
  header += '\0';
  header += '\0';
  for (int shift = 21; shift >= 0; shift -= 7)
    header += static_cast<char>((size >> shift) & 0x7f);
  return header + std::string(size, '\0');
}

std::string randomBytes(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; i++) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = static_cast<char>(seed >> 24);
  }
  return out;
}

} // namespace

TEST(Mp3Stream, DecodesTheShortFixtureExactlyAsTheDecoderDoes) {
  std::vector<int16_t> reference = referenceDecode(fixturePath("short.mp3"));
  Decoded d = decodeThroughStream(fixturePath("short.mp3"));
  ASSERT_TRUE(d.opened);
  EXPECT_FALSE(d.hung);
  /* 5 s at 44.1 kHz stereo: gapless decoding gives back every frame encoded. */
  EXPECT_EQ(d.samples.size(), 2u * 220500);
  EXPECT_EQ(d.samples.size(), reference.size());
  EXPECT_TRUE(d.samples == reference) << "decoded samples differ";
}

TEST(Mp3Stream, ResamplesMono48kTo44kStereo) {
  Decoded d = decodeThroughStream(fixturePath("mono48k.mp3"));
  ASSERT_TRUE(d.opened);
  /* 2 s of music count 2 s at 176.4 bytes a ms whatever the file's rate:
     resampled, the end is exact too. */
  EXPECT_EQ(d.samples.size() * 2, 352800u);
  size_t frames = d.samples.size() / 2;
  ASSERT_GT(frames, 44100u + Spectrum::SIZE);
  std::vector<float> mono(Spectrum::SIZE), out(Spectrum::BINS);
  bool sameOnBothSides = true;
  for (int i = 0; i < Spectrum::SIZE; i++) {
    int16_t left = d.samples[2 * (44100 + i)], right = d.samples[2 * (44100 + i) + 1];
    sameOnBothSides = sameOnBothSides && left == right;
    mono[i] = left / 32768.0f;
  }
  EXPECT_TRUE(sameOnBothSides);
  Spectrum spectrum;
  spectrum.compute(mono.data(), out.data());
  int peak = 0;
  for (int k = 1; k < Spectrum::BINS; k++)
    if (out[k] > out[peak])
      peak = k;
  EXPECT_EQ(peak, 12); /* bin 13 if it were played at the wrong rate */
  EXPECT_NEAR(out[12], 0.5, 0.05);
}

TEST(Mp3Stream, RestartDecodesFromTheBeginningAgain) {
  Mp3Stream stream;
  ASSERT_TRUE(stream.open(fixturePath("short.mp3").c_str()));
  std::vector<int16_t> first(2 * 1000), again(2 * 1000);
  while (stream.ring().size() < 3000)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stream.ring().pop(first.data(), 1000);
  stream.ring().pop(again.data(), 1000); /* further on, to be discarded */
  ASSERT_TRUE(stream.restart());
  while (stream.ring().size() < 1000)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stream.ring().pop(again.data(), 1000);
  EXPECT_TRUE(first == again);
}

/* Frames popped from the stream's ring, waiting (guarded) as it fills. */
std::vector<int16_t> popFrames(Mp3Stream &stream, size_t frames) {
  std::vector<int16_t> out(2 * frames);
  size_t done = 0;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (done < frames && std::chrono::steady_clock::now() < giveUp) {
    bool all = stream.decodedAll();
    size_t n = stream.ring().pop(out.data() + 2 * done, frames - done);
    done += n;
    if (n == 0 && all)
      break;
    if (n == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  out.resize(2 * done);
  return out;
}

std::vector<int16_t> songFrames(const std::vector<int16_t> &song, size_t from, size_t n) {
  return std::vector<int16_t>(song.begin() + 2 * from, song.begin() + 2 * (from + n));
}

/* Seeks back to frames still kept play them again, and then the frames
   decoded after them, seamlessly; seeks further back and forward decode. With
   the smallest history most of them decode, with the usual one (more than
   the whole fixture) all of them play kept frames or decode on. */
class Mp3StreamSeeks : public testing::TestWithParam<size_t> {};

TEST_P(Mp3StreamSeeks, GiveTheSongsOwnFramesFromTheTarget) {
  std::vector<int16_t> song = referenceDecode(fixturePath("short.mp3"));
  Mp3Stream stream(GetParam());
  ASSERT_TRUE(stream.open(fixturePath("short.mp3").c_str()));
  EXPECT_TRUE(popFrames(stream, 30000) == songFrames(song, 0, 30000));
  std::this_thread::sleep_for(std::chrono::milliseconds(50)); /* the ring fills */
  struct Case {
    uint64_t target;
    size_t frames; /* popped after the seek: crosses from kept frames to new ones */
  } cases[] = {{10000, 100000}, {0, 1000},      {5, 120000},
               {200000, 20500}, {150000, 1000}, {1000, 2000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_EQ(stream.seek(c.target), static_cast<int64_t>(c.target));
    EXPECT_TRUE(popFrames(stream, c.frames) == songFrames(song, c.target, c.frames));
  }
  EXPECT_EQ(stream.seek(999999), 220500); /* past the end: at the end */
  EXPECT_TRUE(popFrames(stream, 10).empty());
  EXPECT_EQ(stream.seek(219000), 219000); /* and back from there */
  EXPECT_TRUE(popFrames(stream, 1500) == songFrames(song, 219000, 1500));
}

INSTANTIATE_TEST_SUITE_P(Kept, Mp3StreamSeeks,
                         testing::Values(size_t(HistoryRing::CAPACITY),
                                         Mp3Stream::HISTORY_FRAMES),
                         [](const testing::TestParamInfo<size_t> &info) {
                           return "History" + std::to_string(info.param);
                         });

/* A seek that must decode from the start again, when the file can no longer
   be read there (cut short on disk), fails and changes nothing: the frames
   already in the ring play on. */
TEST(Mp3Stream, ASeekThatCannotDecodeLeavesThePlaceAsItWas) {
  TempDir dir;
  const std::string path = dir.path("cut.mp3");
  writeFile(path, readFile(fixturePath("short.mp3")));
  std::vector<int16_t> song = referenceDecode(path);
  Mp3Stream stream(HistoryRing::CAPACITY);
  ASSERT_TRUE(stream.open(path.c_str()));
  /* Far enough on that the start is no longer kept. */
  ASSERT_TRUE(popFrames(stream, 150000) == songFrames(song, 0, 150000));
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  EXPECT_EQ(stream.seek(0), -1);
  EXPECT_TRUE(popFrames(stream, 1000) == songFrames(song, 150000, 1000));
}

TEST(Mp3Stream, BadInputNeitherCrashesNorHangs) {
  std::string good = readFile(fixturePath("short.mp3"));
  ASSERT_GT(good.size(), 20000u);
  enum Opens { NO, YES, EITHER };
  struct Case {
    const char *name;
    std::string bytes;
    Opens opens;
    size_t frames; /* exact count when it opens, or 0 for any */
  } cases[] = {
      {"empty", "", NO, 0},
      {"random bytes", randomBytes(65536, 7), EITHER, 0},
      {"a few bytes", "ID3", NO, 0},
      {"truncated mid-frame", good.substr(0, good.size() / 2 + 77), YES, 0},
      {"wav renamed", waveFile(), EITHER, 0},
      {"huge ID3 tag", id3Tag(3 << 20) + good, YES, 220500},
      {"garbage in the middle",
       good.substr(0, 20000) + randomBytes(30000, 9) + good.substr(20000), YES, 0},
  };
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.path("input.mp3");
    writeFile(path, c.bytes);
    Decoded d = decodeThroughStream(path);
    EXPECT_FALSE(d.hung);
    if (c.opens != EITHER) {
      EXPECT_EQ(d.opened, c.opens == YES);
    }
    if (d.opened && c.frames != 0) {
      EXPECT_EQ(d.samples.size(), 2 * c.frames);
    }
    if (d.opened && c.opens == YES) {
      EXPECT_GT(d.samples.size(), 0u);
    }
  }
  EXPECT_FALSE(decodeThroughStream(dir.path("missing.mp3")).opened);
}
