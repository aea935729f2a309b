/* The three ways editors save, against a real folder: each is noticed once
   it has settled, and only once. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "studio/file_watch.h"

namespace fs = std::filesystem;

namespace {

/* A file clock that says nothing: only the looks count. */
const int64_t NO_CLOCK = 0;

class FileWatchTest : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qm-watch-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir = pattern;
    path = (fs::path(dir) / "skript.lua").string();
    write(path, "print(1)\n");
    watch.setFiles({path});
  }
  void TearDown() override { fs::remove_all(dir); }

  static void write(const std::string &file, const std::string &text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  /* Polls as the frame loop would, 20 ms apart: how many changes were seen. */
  int changesOver(int polls) {
    int seen = 0;
    for (int i = 0; i < polls; i++) {
      now += 20;
      if (watch.poll(now, NO_CLOCK)) {
        seen++;
        watch.markSeen();
      }
    }
    return seen;
  }

  std::string dir, path;
  FileWatch watch{20, 20};
  uint32_t now = 1000;
};

TEST_F(FileWatchTest, NothingChangedNothingSeen) { EXPECT_EQ(changesOver(5), 0); }

TEST_F(FileWatchTest, WrittenInPlace) {
  write(path, "print(2) -- longer\n");
  EXPECT_EQ(changesOver(5), 1);
}

TEST_F(FileWatchTest, RenamedOver) {
  std::string temp = path + ".tmp";
  write(temp, "print(3)\n"); /* same size: the inode tells */
  ASSERT_EQ(std::rename(temp.c_str(), path.c_str()), 0);
  EXPECT_EQ(changesOver(5), 1);
}

TEST_F(FileWatchTest, DeletedThenCreatedWaitsForTheNewFile) {
  fs::remove(path);
  EXPECT_EQ(changesOver(5), 0);
  write(path, "print(4)\n");
  EXPECT_EQ(changesOver(5), 1);
}

TEST_F(FileWatchTest, ASaveInProgressIsReadOnceSettled) {
  write(path, "print(");
  now += 20;
  EXPECT_FALSE(watch.poll(now, NO_CLOCK)); /* just changed: not yet */
  write(path, "print(5)\n");
  now += 20;
  EXPECT_FALSE(watch.poll(now, NO_CLOCK)); /* changed again */
  EXPECT_EQ(changesOver(5), 1);
}

TEST_F(FileWatchTest, AnEmptyFileWaitsLonger) {
  write(path, ""); /* a save that truncates first, then stalls */
  EXPECT_EQ(changesOver(10), 0);
  write(path, "print(8)\n");
  EXPECT_EQ(changesOver(5), 1);
  write(path, "");
  EXPECT_EQ(changesOver(20), 1); /* an empty script is still a script */
}

/* A save that truncates first can leave the empty file with the times of the
   save before: those say nothing, only the watch's own looks do. */
TEST_F(FileWatchTest, AnEmptyFileIsTakenOnlyOnceSeenEmptyLongEnough) {
  write(path, "");
  const struct timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), longAgo, 0), 0);
  int64_t clock = fileClockNs();
  EXPECT_FALSE(watch.settledEmpty(path));
  int polls = 0;
  while (!watch.poll(now += 20, clock))
    polls++;
  /* Taken at the first look EMPTY_SETTLE_MS after the one that saw it change. */
  EXPECT_GE(polls * 20, static_cast<int>(FileWatch::EMPTY_SETTLE_MS));
  EXPECT_LT((polls - 1) * 20, static_cast<int>(FileWatch::EMPTY_SETTLE_MS));
  EXPECT_TRUE(watch.settledEmpty(path));
  watch.markSeen();
  write(path, "print(7)\n");
  EXPECT_EQ(changesOver(5), 1);
  EXPECT_FALSE(watch.settledEmpty(path));
}

TEST_F(FileWatchTest, FileTimesOldEnoughNeedNoSecondLook) {
  write(path, "print(9) -- just saved\n");
  int64_t just = std::max(stampFile(path).modifiedNs, stampFile(path).changedNs);
  EXPECT_FALSE(watch.poll(now + 20, just + 19 * 1000000));
  watch.setFiles({});
  watch.setFiles({path});
  write(path, "print(9) -- saved a while ago\n");
  int64_t touched = std::max(stampFile(path).modifiedNs, stampFile(path).changedNs);
  /* Seen for the first time, but touched 20 ms before: settled already. */
  EXPECT_TRUE(watch.poll(now + 40, touched + 20 * 1000000));
}

TEST_F(FileWatchTest, PollsAtABoundedRate) {
  write(path, "print(6) -- other\n");
  EXPECT_FALSE(watch.poll(now + 20, NO_CLOCK)); /* changed since the last poll */
  EXPECT_FALSE(watch.poll(now + 25, NO_CLOCK)); /* settled, but too soon to look again */
  EXPECT_TRUE(watch.poll(now + 40, NO_CLOCK));
}

TEST_F(FileWatchTest, ImagesJoinAndLeave) {
  std::string image = (fs::path(dir) / "a.png").string();
  write(image, "x");
  watch.setFiles({path, image});
  write(image, "xy");
  EXPECT_EQ(changesOver(5), 1);
  watch.setFiles({path});
  write(image, "xyz");
  EXPECT_EQ(changesOver(5), 0);
}

/* Beyond skript.lua a poll looks at LOOKS_PER_POLL images, taking turns:
   every one of them is still seen within two rounds, skript.lua at once. */
TEST_F(FileWatchTest, ManyImagesTakeTurns) {
  const size_t count = 3 * FileWatch::LOOKS_PER_POLL + 10;
  std::vector<std::string> files{path};
  for (size_t i = 0; i < count; i++) {
    files.push_back((fs::path(dir) / ("i" + std::to_string(i) + ".png")).string());
    write(files.back(), "x");
  }
  watch.setFiles(files);
  const int rounds = static_cast<int>(2 * (count / FileWatch::LOOKS_PER_POLL + 1));
  for (size_t changed : {size_t(1), size_t(64), size_t(65), count}) {
    write(files[changed], "xy" + std::to_string(changed));
    EXPECT_EQ(changesOver(rounds), 1) << changed;
  }
  write(path, "print(10) -- and the script\n");
  EXPECT_EQ(changesOver(2), 1);
}

} // namespace
