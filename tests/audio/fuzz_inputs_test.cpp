/* The MP3 inputs the fuzzers kept (tests/fuzz/regressions, named mp3-...) read to
   their end through a decode stream, with the position and the length
   agreeing there, and decode to the same bytes however the reads fall and
   after any seek. Two of them once took a minute each to open and scan,
   when the decoder resampled them itself; the test's time limit guards that. */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/bass.h"

namespace {

const DWORD FAILED = 0xFFFFFFFFu;

std::vector<std::string> keptInputs() {
  std::vector<std::string> paths;
  for (auto &entry : std::filesystem::directory_iterator(std::string(QM_SOURCE_DIR) +
                                                         "/tests/fuzz/regressions"))
    if (entry.path().filename().string().rfind("mp3-", 0) == 0)
      paths.push_back(entry.path().string());
  return paths;
}

HSTREAM openDecoding(const std::string &path) {
  return BASS_StreamCreateFile(false, path.c_str(), 0, 0, BASS_STREAM_DECODE);
}

/* Everything from the position on, in reads of `bytes`. */
std::vector<char> readRest(HSTREAM h, DWORD bytes) {
  std::vector<char> all, buffer(bytes);
  DWORD got;
  while ((got = BASS_ChannelGetData(h, buffer.data(), bytes)) != FAILED && got > 0)
    all.insert(all.end(), buffer.begin(), buffer.begin() + got);
  return all;
}

TEST(FuzzInputs, KeptMp3InputsReadToTheirEnd) {
  std::vector<std::string> inputs = keptInputs();
  ASSERT_GE(inputs.size(), 3u);
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  for (const std::string &path : inputs) {
    SCOPED_TRACE(path);
    HSTREAM h = openDecoding(path);
    ASSERT_NE(h, 0u);
    QWORD scanned = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    EXPECT_NE(scanned, ~QWORD(0));
    static char buffer[65536];
    QWORD total = 0;
    DWORD got;
    while ((got = BASS_ChannelGetData(h, buffer, sizeof buffer)) != 0xFFFFFFFFu)
      total += got;
    EXPECT_GT(total, 0u);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), total);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), total);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
  }
  BASS_Free();
}

/* A damaged file may change its format midway, which ends the song; where the
   reads happen to fall, and so whether the change comes with the last frames
   before it, must not move that end. A seek back decodes from the start
   again, in reads of its own. */
TEST(FuzzInputs, KeptMp3InputsDecodeTheSameWhateverTheReadsAndSeeks) {
  /* One frame, a frame and a byte, one MPEG frame, and large ones. */
  const DWORD readSizes[] = {4, 17 * 4 + 1, 1152 * 4, 4096 * 4, 65536};
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  for (const std::string &path : keptInputs()) {
    SCOPED_TRACE(path);
    HSTREAM first = openDecoding(path);
    ASSERT_NE(first, 0u);
    const std::vector<char> song = readRest(first, 1000 * 4);
    ASSERT_FALSE(song.empty());
    const QWORD total = song.size();
    HSTREAM h = 0; /* a new decode stream replaces the one before */
    for (DWORD bytes : readSizes) {
      SCOPED_TRACE(bytes);
      h = openDecoding(path);
      ASSERT_NE(h, 0u);
      EXPECT_TRUE(readRest(h, bytes) == song);
    }
    ASSERT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), total);

    /* Back from the end to the start, into the song, to its last frame and to
       the end itself: the rest is what the first decoding gave. */
    const QWORD marks[] = {0, total / 4 / 3 * 4, total / 2 / 4 * 4, total - 4, total};
    for (QWORD mark : marks) {
      SCOPED_TRACE(mark);
      ASSERT_TRUE(BASS_ChannelSetPosition(h, mark, BASS_POS_BYTE));
      EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), mark);
      EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), total)
          << "forgot the end it read";
      std::vector<char> rest = readRest(h, 4096 * 4 + 2);
      EXPECT_TRUE(rest.size() == total - mark &&
                  std::equal(rest.begin(), rest.end(), song.begin() + mark));
      EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), total);
    }

    /* Past the end, from the start: held at the end, nothing more to read. */
    ASSERT_TRUE(BASS_ChannelSetPosition(h, 0, BASS_POS_BYTE));
    ASSERT_TRUE(BASS_ChannelSetPosition(h, total + 4 * 12345 + 2, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), total);
    char scratch[64];
    EXPECT_EQ(BASS_ChannelGetData(h, scratch, sizeof scratch), FAILED);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), total);
  }
  BASS_Free();
}

} // namespace
