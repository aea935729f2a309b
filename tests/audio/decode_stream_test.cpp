/* Decode streams: read by the caller, the same bytes every time, exact after
   any seek, with playback's spectrum at the place read. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/bass.h"
#include "audio_test_util.h"

namespace {

// The all-ones DWORD that BASS_ChannelGetData returns on failure.
const DWORD FAILED = static_cast<DWORD>(-1);

class DecodeStream : public testing::Test {
protected:
  // Clears SDL_AUDIODRIVER by hand, because one test here sets it directly with setenv instead of
  // through useDriver.
  void TearDown() override {
    BASS_Free();
    unsetenv("SDL_AUDIODRIVER");
  }

  static HSTREAM open(const char *fixture) {
    return BASS_StreamCreateFile(false, fixturePath(fixture).c_str(), 0, 0,
                                 BASS_STREAM_DECODE);
  }

  /* Reads `bytes` into a buffer one byte off alignment, as a caller's may be. */
  static std::vector<int16_t> read(HSTREAM h, DWORD bytes, DWORD *result) {
    // One byte more than asked, so the data can start at +1, off int16 alignment. memcpy then
    // moves it into aligned samples.
    std::vector<char> buffer(bytes + 1);
    *result = BASS_ChannelGetData(h, buffer.data() + 1, bytes);
    // FAILED counts as nothing read. got / 2 drops an odd byte, though results here are whole
    // 4-byte frames.
    size_t got = *result == FAILED ? 0 : *result;
    std::vector<int16_t> samples(got / 2);
    if (got > 0)
      std::memcpy(samples.data(), buffer.data() + 1, got);
    return samples;
  }

  static std::vector<float> spectrum(HSTREAM h) {
    std::vector<float> out(256, -1.0f);
    EXPECT_EQ(BASS_ChannelGetData(h, out.data(), BASS_DATA_FFT512), 256u * 4);
    return out;
  }
};

std::vector<int16_t> slice(const std::vector<int16_t> &song, size_t frame,
                           size_t frames) {
  // frame and frames count stereo frames, so they are doubled into samples and clamped to the
  // song. With 441 000 samples, frame 220 000 and 3000 frames give samples 440 000 to 441 000:
  // only 500 frames.
  size_t from = std::min(song.size(), 2 * frame);
  size_t to = std::min(song.size(), from + 2 * frames);
  return std::vector<int16_t>(song.begin() + from, song.begin() + to);
}

} // namespace

TEST_F(DecodeStream, ReadsTheWholeSongExactlyWithoutADevice) {
  int threadsBefore = threadCount();
  // Device 0 means no output. The decode stream must work without it and start no thread, which
  // threadCount before and after checks.
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  HSTREAM h = open("short.mp3");
  ASSERT_NE(h, 0u);
  std::vector<int16_t> song = referenceDecode(fixturePath("short.mp3"));
  // 220 500 frames, 5 s at 44.1 kHz, with 2 samples each.
  ASSERT_EQ(song.size(), 2u * 220500);
  EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), song.size() * 2);
  /* Odd sizes: a partial frame is left unread. */
  const DWORD sizes[] = {4, 1000, 4099, 2, 65536, 3, 176400};
  std::vector<int16_t> all;
  DWORD result = 0;
  // The cap of 1000 reads ends the loop if reads stop returning data before the song is whole.
  for (int i = 0; all.size() < song.size() && i < 1000; i++) {
    DWORD size = sizes[i % 7];
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    std::vector<int16_t> got = read(h, size, &result);
    ASSERT_NE(result, FAILED);
    size_t left = (song.size() - all.size()) * 2;
    // Each read gives the size rounded down to whole frames, capped by the bytes left. 4099 gives
    // 4096, and sizes 2 and 3 give 0 mid-song rather than FAILED.
    EXPECT_EQ(result, std::min<size_t>(size / 4 * 4, left));
    all.insert(all.end(), got.begin(), got.end());
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), all.size() * 2);
  }
  EXPECT_TRUE(all == song) << "not the decoder's own samples";
  // With the last frame read the stream is stopped, a further read fails, and the position stays
  // at the end.
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
  EXPECT_EQ(read(h, 4096, &result).size(), 0u);
  EXPECT_EQ(result, FAILED);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), song.size() * 2);
  EXPECT_EQ(threadCount(), threadsBefore) << "a thread was started";
}

TEST_F(DecodeStream, SeekReadsTheSongsOwnFramesFromTheTarget) {
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  HSTREAM h = open("short.mp3");
  ASSERT_NE(h, 0u);
  std::vector<int16_t> song = referenceDecode(fixturePath("short.mp3"));
  const QWORD frames = song.size() / 2;
  // Pairs a byte target with the frame it must land on. A byte inside a frame rounds down (+3,
  // +1), and anything at or past the end, ~0 included, clamps to frames.
  struct Case {
    QWORD bytes, frame;
  } cases[] = {
      {4 * 100000, 100000}, {4 * 100000 + 3, 100000},
      {4 * 5000, 5000},     {0, 0},
      {4 * 4096 + 1, 4096}, {4 * (frames - 10), frames - 10},
      {4 * frames, frames}, {4 * frames + 1000, frames},
      {~QWORD(0), frames},  {4 * 150000, 150000},
      {4 * 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_TRUE(BASS_ChannelSetPosition(h, c.bytes, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), c.frame * 4);
    /* The spectrum is playback's at that place, and reading it moves nothing. */
    std::vector<float> expected(256, 0.0f);
    if (c.frame < frames)
      expected = referenceSpectrum(song, static_cast<int64_t>(c.frame));
    EXPECT_EQ(spectrum(h), expected);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), c.frame * 4);
    DWORD result = 0;
    std::vector<int16_t> got = read(h, 4 * 3000, &result);
    // At the end a read fails, so no frames are compared.
    if (c.frame == frames) {
      EXPECT_EQ(result, FAILED);
      continue;
    }
    EXPECT_TRUE(got == slice(song, c.frame, 3000)) << "not the song's frames";
    // The position moves on by exactly the bytes returned, and the spectrum follows it to the new
    // place.
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), c.frame * 4 + result);
    EXPECT_EQ(spectrum(h),
              referenceSpectrum(song, static_cast<int64_t>(c.frame) + result / 4));
  }
}

TEST_F(DecodeStream, LivesBesideThePlayedStreamAndRefusesWhatIsNotItsOwn) {
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  // With device 0 a played stream cannot be made, while a decode stream can.
  EXPECT_EQ(BASS_StreamCreateFile(false, fixturePath("sine.mp3").c_str(), 0, 0, 0), 0u)
      << "nothing to play on without a device";
  HSTREAM h = open("sine.mp3");
  ASSERT_NE(h, 0u);
  EXPECT_FALSE(BASS_ChannelPlay(h, true));
  EXPECT_FALSE(BASS_ChannelPlay(h, false));
  EXPECT_FALSE(BASS_ChannelPause(h));
  DWORD result = 0;
  // Lengths carrying any of these high bits are refused rather than read as a byte count.
  for (DWORD flagged : {0x40000000u | 4096u, 0x80000000u, 0x20000000u | 4096u}) {
    std::vector<float> buffer(2048);
    EXPECT_EQ(BASS_ChannelGetData(h, buffer.data(), flagged), FAILED);
  }
  EXPECT_EQ(BASS_ChannelGetData(h, nullptr, 4096), FAILED);
  // A zero-length read returns 0, not FAILED, and moves nothing.
  EXPECT_EQ(read(h, 0, &result).size(), 0u);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 0u);
  EXPECT_EQ(BASS_StreamCreateFile(false, "missing.mp3", 0, 0, BASS_STREAM_DECODE), 0u);
  // 352 800 bytes, sine.mp3's 2 s: the failed create left it in place.
  EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 352800u) << "the old one stays";
  BASS_Free();
  EXPECT_EQ(BASS_StreamCreateFile(false, fixturePath("sine.mp3").c_str(), 0, 0,
                                  BASS_STREAM_DECODE),
            0u)
      << "before Init";

  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  HSTREAM played =
      BASS_StreamCreateFile(false, fixturePath("short.mp3").c_str(), 0, 0, 0);
  HSTREAM decoded = open("sine.mp3");
  ASSERT_NE(played, 0u);
  ASSERT_NE(decoded, 0u);
  EXPECT_NE(played, decoded);
  ASSERT_TRUE(BASS_ChannelPlay(played, true));
  std::vector<int16_t> song = referenceDecode(fixturePath("sine.mp3"));
  EXPECT_TRUE(read(decoded, 4 * 1000, &result) == slice(song, 0, 1000));
  EXPECT_EQ(BASS_ChannelIsActive(played), BASS_ACTIVE_PLAYING);
  HSTREAM again = open("short.mp3"); /* replaces the decode stream only */
  ASSERT_NE(again, 0u);
  // The replaced decode handle is refused, while the played stream beside it plays on.
  EXPECT_EQ(BASS_ChannelGetData(decoded, song.data(), 4), FAILED);
  EXPECT_EQ(BASS_ChannelIsActive(played), BASS_ACTIVE_PLAYING);
}

TEST_F(DecodeStream, ReadsTheFileItOpenedAfterItsNameIsReusedOrRemoved) {
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  std::vector<int16_t> song = referenceDecode(fixturePath("short.mp3"));
  TempDir dir;
  for (bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "replaced");
    std::string path = dir.path("song.mp3");
    writeFile(path, readFile(fixturePath("short.mp3")));
    HSTREAM h = BASS_StreamCreateFile(false, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    DWORD result = 0;
    // Read partway, so the stream is in mid-file when its name changes.
    read(h, 4 * 50000, &result);
    /* A song exported again under the same name, or taken away. */
    if (removed) {
      ASSERT_EQ(std::remove(path.c_str()), 0);
    } else {
      writeFile(dir.path("new.mp3"), readFile(fixturePath("sine.mp3")));
      ASSERT_EQ(std::rename(dir.path("new.mp3").c_str(), path.c_str()), 0);
    }
    // Length and frames stay short.mp3's even though the name now points at sine.mp3 or at
    // nothing.
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), song.size() * 2);
    ASSERT_TRUE(BASS_ChannelSetPosition(h, 4 * 1000, BASS_POS_BYTE)); /* from the start */
    EXPECT_TRUE(read(h, 4 * 3000, &result) == slice(song, 1000, 3000));
  }
}

TEST_F(DecodeStream, SongsJoinedIntoOneFileEndWhereTheFormatChanges) {
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  TempDir dir;
  /* The change comes with the last frames of the first song in some reads
     and alone in others; it must end the song in the same place in all. */
  const DWORD sizes[] = {4, 4 * 1000 + 3, 4 * 1152, 4 * 4096, 65536};
  const char *pairs[][2] = {{"short.mp3", "mono48k.mp3"}, {"mono48k.mp3", "short.mp3"}};
  for (const auto &pair : pairs) {
    SCOPED_TRACE(pair[0]);
    std::string joined = dir.path("joined.mp3");
    writeFile(joined, readFile(fixturePath(pair[0])) + readFile(fixturePath(pair[1])));
    HSTREAM h = open(pair[0]);
    ASSERT_NE(h, 0u);
    std::vector<int16_t> first, got;
    DWORD result = 0;
    // The first song alone, read to its end in 65536-byte reads, is what every read of the joined
    // file must match.
    while (!(got = read(h, 65536, &result)).empty())
      first.insert(first.end(), got.begin(), got.end());
    ASSERT_FALSE(first.empty());
    for (DWORD size : sizes) {
      SCOPED_TRACE(size);
      // The joined file is opened again for each read size, each time replacing the previous
      // decode stream.
      h = BASS_StreamCreateFile(false, joined.c_str(), 0, 0, BASS_STREAM_DECODE);
      ASSERT_NE(h, 0u);
      std::vector<int16_t> all;
      while (!(got = read(h, size, &result)).empty())
        all.insert(all.end(), got.begin(), got.end());
      EXPECT_TRUE(all == first) << "not the first song's frames alone";
      EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), first.size() * 2);
    }
    /* Back into the song, decoded from the start again in reads of its own. */
    size_t middle = first.size() / 4;
    ASSERT_TRUE(BASS_ChannelSetPosition(h, 4 * middle, BASS_POS_BYTE));
    EXPECT_TRUE(read(h, 4 * 100000, &result) == slice(first, middle, 100000));
  }
}
