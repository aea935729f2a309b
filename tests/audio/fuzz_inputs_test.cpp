/* The MP3 inputs the fuzzers kept (tests/fuzz/regressions, named mp3-...) read to
   their end through a decode stream, with the position and the length
   agreeing there. Two of them once took a minute each to open and scan,
   when the decoder resampled them itself; the test's time limit guards that. */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/bass.h"

namespace {

std::vector<std::string> keptInputs() {
  std::vector<std::string> paths;
  for (auto &entry : std::filesystem::directory_iterator(std::string(QM_SOURCE_DIR) +
                                                         "/tests/fuzz/regressions"))
    if (entry.path().filename().string().find("mp3-") != std::string::npos)
      paths.push_back(entry.path().string());
  return paths;
}

TEST(FuzzInputs, KeptMp3InputsReadToTheirEnd) {
  std::vector<std::string> inputs = keptInputs();
  ASSERT_GE(inputs.size(), 3u);
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  for (const std::string &path : inputs) {
    SCOPED_TRACE(path);
    HSTREAM h = BASS_StreamCreateFile(false, path.c_str(), 0, 0, BASS_STREAM_DECODE);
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

} // namespace
