/* The writer end to end: tiny captures written in every format and read
   back with libavformat, and each way a capture can fail. */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "media_probe.h"
#include "video/video_writer.h"

namespace fs = std::filesystem;

namespace {

// Ten pictures at 25 fps make a capture 0.4 s long.
const int FPS = 25;
const int W = 64, H = 36;
const int FRAMES = 10;

/* The encoders' own reports would drown the test's. */
struct QuietLibraries : testing::Environment {
  void SetUp() override { av_log_set_level(AV_LOG_ERROR); }
};
// Registering the environment at static initialization makes gtest run its SetUp once before the
// first test.
testing::Environment *const quiet = testing::AddGlobalTestEnvironment(new QuietLibraries);

/* A fresh folder per test, removed with everything left in it. */
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the XXXXXX in place, which is why the pattern lives in a writable string.
    std::string pattern = (fs::temp_directory_path() / "qm-video-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  // Lists names directly in the folder without recursing, so a whole frames/ output counts as one
  // entry.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(path))
      names.push_back(e.path().filename().string());
    return names;
  }
};

/* Frame k is one flat colour; its samples are silence but for one full-scale
   click at the frame's first sample on frame CLICK_FRAME. */
const int CLICK_FRAME = 6;
// 44100 / 25 gives 1764 stereo frames per picture, so the int16 buffers hold twice that many
// values.
const size_t SAMPLES = 44100 / FPS;

// Writes BGRA bytes. Red runs 250, 230 and on down to 70 at k = 9, while blue runs 0 up to 180, so
// every frame differs and every value stays within a byte.
void fill(uint8_t *bgra, int k) {
  for (int i = 0; i < W * H; i++) {
    bgra[4 * i + 0] = static_cast<uint8_t>(k * 20); /* blue */
    bgra[4 * i + 1] = 128;
    bgra[4 * i + 2] = static_cast<uint8_t>(250 - k * 20); /* red */
    bgra[4 * i + 3] = 255;
  }
}

// Uses the single-producer path: picture() gives a buffer to fill and submit() hands it in with
// the frame's audio. The function returns false as soon as either call fails.
bool writeFrames(VideoWriter &writer, int frames) {
  std::vector<int16_t> audio(SAMPLES * 2);
  for (int k = 0; k < frames; k++) {
    uint8_t *picture = writer.picture();
    if (!picture)
      return false;
    fill(picture, k);
    std::fill(audio.begin(), audio.end(), 0);
    // Eight full-scale values make four stereo frames at the start of frame 6, which puts the
    // click at 6/25 = 0.24 s.
    if (k == CLICK_FRAME)
      for (int i = 0; i < 8; i++)
        audio[i] = 32767;
    if (!writer.submit(audio.data(), SAMPLES))
      return false;
  }
  return true;
}

// The drawn size stays W x H while the output size may differ, which is how the scaling and
// odd-size cases ask for other sizes.
VideoSettings settings(int width = W, int height = H) {
  VideoSettings s;
  s.drawWidth = W;
  s.drawHeight = H;
  s.width = width;
  s.height = height;
  s.fps = FPS;
  return s;
}

/* Seconds of the loudest sample. */
double clickTime(const media::Media &m) {
  // Finds the index of the loudest sample in the interleaved data; dividing by channels gives its
  // frame. For example, index 21168 in stereo is frame 10584, which is 0.24 s at 44100 Hz.
  size_t loudest = 0;
  for (size_t i = 0; i < m.samples.size(); i++)
    if (std::fabs(m.samples[i]) > std::fabs(m.samples[loudest]))
      loudest = i;
  return m.audioStart + static_cast<double>(loudest / m.channels) / m.sampleRate;
}

// Describes one output format: the path to write, plus the paths its pictures and its sound are
// read back from. Those paths differ only for a folder of numbered PNGs with an audio.wav.
struct FormatCase {
  const char *out;       /* under the test folder */
  const char *probePath; /* what to read back: the video, then the audio */
  const char *audioPath;
  const char *videoCodec, *audioCodec;
  int sampleRate;
  // The tolerance is 0 for PNG, whose pictures must come back exact.
  int tolerance; /* per colour channel, lossy codecs */
};

const FormatCase FORMATS[] = {
    {"show.mp4", "show.mp4", "show.mp4", "h264", "aac", 44100, 12},
    {"show.webm", "show.webm", "show.webm", "vp9", "opus", 48000, 12},
    {"frames/", "frames/%06d.png", "frames/audio.wav", "png", "pcm_s16le", 44100, 0},
};

// Reads the whole file as bytes, so two outputs can be compared exactly.
std::string fileBytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/* Producers as the capture's drawing workers: each takes a slot, then the
   next number, and hands its picture in after an uneven delay, so they come
   out of order. The file is the one a single producer writes. */
bool writeFramesFromThreads(VideoWriter &writer, int threads) {
  // A number is taken only after a slot is held, so each frame number is used exactly once, though
  // they reach the writer out of order.
  std::atomic<int> next{0};
  std::atomic<bool> ok{true};
  std::vector<std::thread> producers;
  for (int t = 0; t < threads; t++)
    producers.emplace_back([&, t] {
      std::vector<int16_t> audio(SAMPLES * 2, 0);
      // A null slot ends the loop and then marks the run failed; a successful thread leaves only
      // through the k >= FRAMES return.
      while (VideoWriter::Slot *slot = writer.acquire()) {
        int k = next++;
        if (k >= FRAMES) {
          // A slot taken past the last frame is handed back unused, so it is not kept when the
          // thread returns.
          writer.giveBack(slot);
          return;
        }
        fill(slot->pixels.data(), k);
        // The sleep is 0 to 3 ms depending on the frame and the thread, so later numbers often
        // finish first.
        std::this_thread::sleep_for(std::chrono::milliseconds((k * 7 + t) % 4));
        std::fill(audio.begin(), audio.end(), 0);
        if (k == CLICK_FRAME)
          for (int i = 0; i < 8; i++)
            audio[i] = 32767;
        // The slot is submitted with its frame number and that frame's audio.
        if (!writer.submit(slot, static_cast<uint64_t>(k), audio.data(), SAMPLES))
          ok = false;
      }
      ok = false;
    });
  for (std::thread &p : producers)
    p.join();
  return ok;
}

} // namespace

// For each format, this opens, writes ten frames and finishes, then checks that a single entry is
// left and reads both streams back.
TEST(VideoWriter, WritesEveryFormatReadableWithItsPicturesAndSound) {
  for (const FormatCase &c : FORMATS) {
    SCOPED_TRACE(c.out);
    TempDir dir;
    VideoWriter writer;
    ASSERT_TRUE(writer.open((dir.path / c.out).string(), settings())) << writer.error();
    ASSERT_TRUE(writeFrames(writer, FRAMES)) << writer.error();
    ASSERT_TRUE(writer.finish()) << writer.error();
    EXPECT_EQ(dir.entries().size(), 1u) << "only the output is left";
    EXPECT_GT(writer.size(), 0u);

    media::Media video = media::probe((dir.path / c.probePath).string());
    ASSERT_EQ(video.error, "");
    EXPECT_EQ(video.videoCodec, c.videoCodec);
    EXPECT_EQ(video.width, W);
    EXPECT_EQ(video.height, H);
    EXPECT_NEAR(video.fps, FPS, 0.01);
    ASSERT_EQ(video.pictures.size(), static_cast<size_t>(FRAMES));
    for (int k = 0; k < FRAMES; k++) {
      const media::Picture &p = video.pictures[static_cast<size_t>(k)];
      // probe measures times from the first picture, so frame k is expected at k/25 s.
      EXPECT_NEAR(p.time, static_cast<double>(k) / FPS, 0.001) << "frame " << k;
      const uint8_t *mid = &p.rgb[static_cast<size_t>((H / 2 * W + W / 2) * 3)];
      // probe returns RGB, so byte 0 is red, the value fill wrote as byte 2 of BGRA.
      EXPECT_NEAR(mid[0], 250 - k * 20, c.tolerance) << "red of frame " << k;
      EXPECT_NEAR(mid[1], 128, c.tolerance) << "green of frame " << k;
      EXPECT_NEAR(mid[2], k * 20, c.tolerance) << "blue of frame " << k;
    }

    media::Media audio = media::probe((dir.path / c.audioPath).string());
    ASSERT_EQ(audio.error, "");
    EXPECT_EQ(audio.audioCodec, c.audioCodec);
    EXPECT_EQ(audio.sampleRate, c.sampleRate);
    EXPECT_EQ(audio.channels, 2);
    double span = static_cast<double>(FRAMES) / FPS;
    // The decoded length plus audioStart is where the sound ends on the pictures' clock. It must
    // fall within one frame, 0.04 s, of 0.4 s.
    double decoded = static_cast<double>(audio.samples.size() / 2) / audio.sampleRate +
                     audio.audioStart;
    EXPECT_NEAR(decoded, span, 1.0 / FPS) << "the sound lasts as long as the pictures";
    /* Lossy codecs smear a click over a few samples: within a millisecond. */
    EXPECT_NEAR(clickTime(audio), static_cast<double>(CLICK_FRAME) / FPS, 0.001);
  }
}

// The same frames written by one producer and by three threads must give byte-identical outputs;
// this is checked for mp4 and for a PNG folder.
TEST(VideoWriter, PicturesFromSeveralThreadsGoInTheirNumbersOrder) {
  for (const char *out : {"show.mp4", "frames/"}) {
    SCOPED_TRACE(out);
    TempDir dir;
    VideoSettings several = settings();
    several.producers = 3;
    // Separate folders let both outputs keep the same names, so files are matched by relative
    // path.
    fs::create_directory(dir.path / "one");
    fs::create_directory(dir.path / "three");
    VideoWriter one, three;
    ASSERT_TRUE(one.open((dir.path / "one" / out).string(), settings()));
    ASSERT_TRUE(three.open((dir.path / "three" / out).string(), several));
    ASSERT_TRUE(writeFrames(one, FRAMES));
    ASSERT_TRUE(writeFramesFromThreads(three, 3));
    ASSERT_TRUE(one.finish()) << one.error();
    ASSERT_TRUE(three.finish()) << three.error();
    for (auto &entry : fs::recursive_directory_iterator(dir.path / "one")) {
      if (entry.is_directory())
        continue;
      fs::path twin = dir.path / "three" / fs::relative(entry.path(), dir.path / "one");
      EXPECT_EQ(fileBytes(entry.path()), fileBytes(twin)) << twin;
    }
    // A folder output is read back through its numbered-picture pattern.
    std::string name = std::string(out) == "frames/" ? "frames/%06d.png" : out;
    media::Media m = media::probe((dir.path / "three" / name).string());
    ASSERT_EQ(m.pictures.size(), static_cast<size_t>(FRAMES));
    // Checks the red byte of the first pixel, with 12 allowed for lossy encoding.
    for (int k = 0; k < FRAMES; k++)
      EXPECT_NEAR(m.pictures[static_cast<size_t>(k)].rgb[0], 250 - k * 20, 12)
          << "red of frame " << k;
  }
}

TEST(VideoWriter, ScalesToTheOutputSize) {
  TempDir dir;
  VideoWriter writer;
  ASSERT_TRUE(writer.open((dir.path / "small.mp4").string(), settings(32, 18)));
  ASSERT_TRUE(writeFrames(writer, 3));
  ASSERT_TRUE(writer.finish()) << writer.error();
  media::Media m = media::probe((dir.path / "small.mp4").string());
  EXPECT_EQ(m.width, 32);
  EXPECT_EQ(m.height, 18);
  EXPECT_EQ(m.pictures.size(), 3u);
}

// Every refused open must leave the folder as it was, holding only the prepared work/ folder with
// its file and the taken.mp4 folder.
TEST(VideoWriter, RefusesOutputsItCannotWriteAndLeavesNothing) {
  TempDir dir;
  fs::create_directory(dir.path / "work");
  std::ofstream(dir.path / "work" / "notes.txt") << "mine";
  fs::create_directory(dir.path / "taken.mp4");
  struct Case {
    std::string out;
    VideoSettings settings;
    const char *error;
  } cases[] = {
      {"show.avi", settings(),
       "show.avi: unknown extension (use .mp4, .webm, or a folder "
       "ending in /)"},
      {"show", settings(),
       "show: unknown extension (use .mp4, .webm, or a folder ending "
       "in /)"},
      {"missing/show.mp4", settings(), "missing/show.mp4: No such file or directory"},
      {"work/", settings(), "work/: exists and is not an empty folder"},
      {"taken.mp4", settings(), "taken.mp4: is a folder"},
      {"odd.mp4", settings(33, 18),
       "the size must be even in both directions for .mp4 and .webm"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.out);
    VideoWriter writer;
    std::string out = (dir.path / c.out).string();
    EXPECT_FALSE(writer.open(out, c.settings));
    // Messages that begin with the full path have the temporary folder cut off, so the expected
    // texts stay fixed.
    std::string prefix = dir.path.string() + "/";
    std::string error = writer.error();
    if (error.compare(0, prefix.size(), prefix) == 0)
      error = error.substr(prefix.size());
    EXPECT_EQ(error, c.error);
    // After a failed open, the writer hands out no picture buffer.
    EXPECT_EQ(writer.picture(), nullptr);
    EXPECT_EQ(dir.entries().size(), 2u) << "only work/ and taken.mp4 are there";
  }
}

// Both cancel and destruction before finish must remove what was written, for a file and for a
// folder alike.
TEST(VideoWriter, CancelledOrAbandonedWritesLeaveNothing) {
  TempDir dir;
  {
    VideoWriter writer;
    ASSERT_TRUE(writer.open((dir.path / "a.mp4").string(), settings()));
    ASSERT_TRUE(writeFrames(writer, 4));
    writer.cancel();
    EXPECT_EQ(writer.picture(), nullptr);
  }
  {
    VideoWriter writer; /* destroyed mid-way */
    ASSERT_TRUE(writer.open((dir.path / "b/").string(), settings()));
    ASSERT_TRUE(writeFrames(writer, 4));
  }
  EXPECT_TRUE(dir.entries().empty());
}

// An existing file is overwritten and an existing empty folder is filled, so the folder still
// lists just those two names afterwards.
TEST(VideoWriter, ReplacesAnOlderFileAndAnEmptyFolder) {
  TempDir dir;
  std::ofstream(dir.path / "old.mp4") << "old";
  fs::create_directory(dir.path / "empty");
  for (const char *out : {"old.mp4", "empty/"}) {
    SCOPED_TRACE(out);
    VideoWriter writer;
    ASSERT_TRUE(writer.open((dir.path / out).string(), settings())) << writer.error();
    ASSERT_TRUE(writeFrames(writer, 2));
    ASSERT_TRUE(writer.finish()) << writer.error();
  }
  EXPECT_EQ(media::probe((dir.path / "old.mp4").string()).pictures.size(), 2u);
  // Folder output numbers its pictures starting at 000001.
  EXPECT_TRUE(fs::exists(dir.path / "empty" / "000001.png"));
  EXPECT_EQ(dir.entries().size(), 2u);
}

/* A full disk, as a file size limit: the write fails with a clear message and
   nothing is left. In a child, so the limit stays there. */
TEST(VideoWriter, DiskFullFailsCleanly) {
  for (const char *out : {"full.mp4", "full/"}) {
    SCOPED_TRACE(out);
    TempDir dir;
    // The child process carries the limit and reports its outcome only through its exit code.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Sets a 16384-byte soft and hard limit on the size of any file the child writes.
      struct rlimit limit = {16384, 16384};
      setrlimit(RLIMIT_FSIZE, &limit);
      VideoWriter writer;
      if (!writer.open((dir.path / out).string(), settings(W, H)))
        _exit(2);
      /* Noise does not compress: the limit is reached within a few frames. */
      std::vector<int16_t> audio(SAMPLES * 2);
      // A fixed seed makes each run write the same noise.
      unsigned seed = 1;
      bool ok = true;
      // Up to 500 frames are tried, and the loop stops at the first call that fails.
      for (int k = 0; ok && k < 500; k++) {
        uint8_t *picture = writer.picture();
        ok = picture != nullptr;
        for (int i = 0; ok && i < W * H * 4; i++)
          picture[i] = static_cast<uint8_t>(rand_r(&seed));
        ok = ok && writer.submit(audio.data(), SAMPLES);
      }
      ok = ok && writer.finish();
      // Exit code 0 means the failure carried the size limit's message, "File too large"; codes 3
      // and 4 are the wrong outcomes named in the parent's check.
      int code = ok                                                           ? 3
                 : writer.error().find("File too large") != std::string::npos ? 0
                                                                              : 4;
      writer.cancel(); /* what the program does after a failed picture */
      // _exit leaves at once, without running the child's static destructors or gtest's exit
      // handling.
      _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2 open failed, 3 no failure, 4 other message";
    // After the failure and the cancel, neither a partial file nor a folder may remain.
    EXPECT_TRUE(dir.entries().empty());
  }
}
