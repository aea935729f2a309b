/* The audio calls end to end, on SDL's disk and dummy drivers and on the
   silent stand-in device (a driver name that does not exist). */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "audio/bass_probe.h"
#include "audio_test_util.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Each test picks its own driver and calls BASS_Init itself; TearDown then puts back the state
// every audio test must leave, with no device and no driver chosen, so no test inherits another's
// device.
class Bass : public testing::Test {
protected:
  void TearDown() override { resetAudio(); }

  // Takes a new snapshot on each call, so a loop must call it again to see progress. A failing
  // bassProbe marks the test failed but still returns p as it was left.
  static BassProbe probe() {
    BassProbe p;
    EXPECT_TRUE(bassProbe(&p));
    return p;
  }

  /* Waits (guarded against a hang) until every frame has been delivered. */
  static void waitForTheEnd() {
    // The 30 s bound keeps a stream that never ends from hanging the run, and the ASSERT below
    // turns that case into a failure. Being inside a helper, that ASSERT returns only from here,
    // so the calling test goes on.
    auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (!probe().ended && Clock::now() < giveUp)
      std::this_thread::sleep_for(milliseconds(5));
    ASSERT_TRUE(probe().ended) << "the stream never ended";
  }

  // The buffer starts filled with -1, so allZero passes only when the call really wrote zeros. On
  // success the call returns 256 floats of 4 bytes, which is 1024.
  static std::vector<float> spectrum(HSTREAM h, DWORD *result = nullptr) {
    std::vector<float> out(256, -1.0f);
    DWORD r = BASS_ChannelGetData(h, out.data(), BASS_DATA_FFT512);
    if (result)
      *result = r;
    return out;
  }
};

/* Sample index of the first sample that is not 0, or size if none. */
size_t firstSound(const std::vector<int16_t> &s, size_t from = 0) {
  // Lines a recording up with the reference: the gap between the two first sounds is the silence
  // the device wrote before the song.
  while (from < s.size() && s[from] == 0)
    from++;
  return from;
}

} // namespace

TEST_F(Bass, CallsWithoutInitStreamOrValidHandleAreHarmless) {
  // Before BASS_Init every call must fail without harm. Handle 0 reads position 0, and the
  // spectrum call returns -1 yet still zeroes the buffer.
  EXPECT_FALSE(BASS_Free());
  EXPECT_FALSE(BASS_Free());
  EXPECT_EQ(BASS_StreamCreateFile(false, fixturePath("short.mp3").c_str(), 0, 0, 0), 0u);
  EXPECT_FALSE(BASS_ChannelPlay(0, true));
  EXPECT_EQ(BASS_ChannelGetPosition(0, BASS_POS_BYTE), 0u);
  DWORD result = 0;
  EXPECT_TRUE(allZero(spectrum(0, &result)));
  EXPECT_EQ(result, static_cast<DWORD>(-1));
  EXPECT_EQ(BASS_ChannelGetData(0, nullptr, BASS_DATA_FFT512), static_cast<DWORD>(-1));

  useDriver(NO_SUCH_DRIVER);
  // 48000 is refused while 44100 is accepted on the same driver.
  EXPECT_FALSE(BASS_Init(-1, 48000, 0, nullptr, nullptr));
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr)); /* the first stays */
  for (DWORD handle : {0u, 1u, 12345u}) {
    EXPECT_FALSE(BASS_ChannelPlay(handle, true));
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), 0u);
    EXPECT_TRUE(allZero(spectrum(handle)));
  }
  EXPECT_TRUE(BASS_Free());
  EXPECT_FALSE(BASS_Free());
  // bassProbe refuses a null destination.
  EXPECT_FALSE(bassProbe(nullptr));
}

TEST_F(Bass, FilesThatCannotBePlayedGiveNoStream) {
  useDriver(NO_SUCH_DRIVER);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  TempDir dir;
  writeFile(dir.path("empty.mp3"), "");
  writeFile(dir.path("text.mp3"), "This is not music.\n");
  /* Not regular files: refused at once, the FIFO never waited on. */
  ASSERT_EQ(mkfifo(dir.path("fifo.mp3").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.path("folder.mp3").c_str(), 0700), 0);
  // Each bad file is tried both as a played stream and as a decode stream, and both must give 0.
  for (const char *name :
       {"missing.mp3", "empty.mp3", "text.mp3", "fifo.mp3", "folder.mp3"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(BASS_StreamCreateFile(false, dir.path(name).c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(
        BASS_StreamCreateFile(false, dir.path(name).c_str(), 0, 0, BASS_STREAM_DECODE),
        0u);
  }
  // A character device, refused like the FIFO and the folder.
  EXPECT_EQ(BASS_StreamCreateFile(false, "/dev/zero", 0, 0, 0), 0u);
  EXPECT_EQ(BASS_StreamCreateFile(false, nullptr, 0, 0, 0), 0u);
  EXPECT_EQ(BASS_StreamCreateFile(true, "x", 0, 1, 0), 0u); /* memory: not ours */
}

// Only one played stream exists at a time. Creating the second kills the first handle: play fails,
// its position reads 0 and its spectrum is zero.
TEST_F(Bass, ANewStreamReplacesTheOldOne) {
  useDriver(NO_SUCH_DRIVER);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  HSTREAM first = BASS_StreamCreateFile(false, fixturePath("short.mp3").c_str(), 0, 0, 0);
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(BASS_ChannelPlay(first, true));
  HSTREAM second = BASS_StreamCreateFile(false, fixturePath("sine.mp3").c_str(), 0, 0, 0);
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_FALSE(BASS_ChannelPlay(first, true));
  EXPECT_EQ(BASS_ChannelGetPosition(first, BASS_POS_BYTE), 0u);
  EXPECT_TRUE(allZero(spectrum(first)));
  /* A failed create leaves the current stream alone. */
  EXPECT_EQ(BASS_StreamCreateFile(false, "missing.mp3", 0, 0, 0), 0u);
  EXPECT_TRUE(BASS_ChannelPlay(second, true));
  // After BASS_Free even the live handle reads position 0.
  BASS_Free();
  EXPECT_EQ(BASS_ChannelGetPosition(second, BASS_POS_BYTE), 0u);
}

TEST_F(Bass, DiskDriverWritesExactlyTheStreamAndTheEndIsHeardExactly) {
  TempDir dir;
  useDiskDriver(dir.path("out.raw"),
                "10"); /* ms a 23 ms buffer: a bit faster than life */
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  // standIn being false shows the disk driver really opened, so the recording read below exists.
  ASSERT_FALSE(probe().standIn);
  HSTREAM h = BASS_StreamCreateFile(false, fixturePath("short.mp3").c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 0u);
  EXPECT_TRUE(allZero(spectrum(h))); /* nothing played yet */
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  waitForTheEnd();
  std::this_thread::sleep_for(milliseconds(100)); /* a buffer's time and more */
  /* Frozen at the last frame: 5 s of 44.1 kHz 16-bit stereo. */
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 882000u);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 882000u);
  EXPECT_TRUE(allZero(spectrum(h)));
  BASS_Free();
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 0u);

  /* Silence while paused before, silence after: in between, every sample. */
  std::vector<int16_t> written = readRecording(dir.path("out.raw"));
  std::vector<int16_t> reference = referenceDecode(fixturePath("short.mp3"));
  // If the recording's first sound is at sample 2048 and the reference's is at 100, then lead is
  // 1948 and reference[0] lines up with written[1948].
  size_t lead = firstSound(written) - firstSound(reference);
  ASSERT_LE(lead + reference.size(), written.size());
  // The samples are interleaved stereo, so an odd lead would set left samples against right ones.
  EXPECT_EQ(lead % 2, 0u);
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), written.begin() + lead))
      << "the device did not get the stream sample for sample";
  // From the end of the song to the end of the recording, only zeros.
  EXPECT_EQ(firstSound(written, lead + reference.size()), written.size());
}

TEST_F(Bass, FortyEightKilohertzMonoCountsRealTime) {
  TempDir dir;
  // A buffer every 2 ms, far faster than real time. The file is 48 kHz mono, yet the position is
  // still counted in 44.1 kHz stereo bytes: 2 s × 44100 × 4 = 352 800.
  useDiskDriver(dir.path("out.raw"), "2");
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  HSTREAM h = BASS_StreamCreateFile(false, fixturePath("mono48k.mp3").c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  waitForTheEnd();
  std::this_thread::sleep_for(milliseconds(100));
  /* The file holds 2 s: 352 800 bytes at 176.4 a millisecond, to the byte. */
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 352800u);
  EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 352800u);
}

class BassClock : public Bass, public testing::WithParamInterface<const char *> {};

TEST_P(BassClock, NeverStepsBackNorPassesDeliveredAndTracks) {
  useDriver(GetParam());
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  HSTREAM h = BASS_StreamCreateFile(false, fixturePath("short.mp3").c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  const int64_t buffer = probe().bufferFrames;
  // 3 × 441 / 10 = 132 frames, which is 3 ms at 44 100 a second.
  const int64_t fewMs = 3 * 441 / 10;
  QWORD last = 0;
  int polls = 0, close = 0;
  for (int i = 0; i < 1500; i++) {
    // The two deliveredFrames reads bracket the position call. The upper bound uses after, since
    // nothing later than the call's return can be heard. The closeness checks use before, the
    // smaller, so a delivery during the call cannot make the clock look behind.
    int64_t before = static_cast<int64_t>(probe().deliveredFrames);
    QWORD position = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    int64_t after = static_cast<int64_t>(probe().deliveredFrames);
    ASSERT_GE(position, last) << "went back at poll " << i;
    ASSERT_LE(position, static_cast<QWORD>(after) * 4) << "ahead at poll " << i;
    ASSERT_EQ(position % 4, 0u);
    int64_t heard = static_cast<int64_t>(position / 4);
    // Checked only once more than a buffer has been delivered. With a buffer of 1024 frames and
    // before at 20000, a poll is close from 20000 − 1024 − 256 − 132 = 18588, and must never be
    // under 20000 − 1024 − 8820 = 10156.
    if (before > buffer) {
      polls++;
      /* Within one buffer (and the quarter kept in hand) of a few ms. */
      if (heard >= before - buffer - buffer / 4 - fewMs)
        close++;
      /* Never further behind than a real stall. */
      EXPECT_GE(heard, before - buffer - 44100 / 5) << "at poll " << i;
    }
    last = position;
    std::this_thread::sleep_for(milliseconds(1));
  }
  EXPECT_GT(last, 0u);
  ASSERT_GT(polls, 100);
  // More than 100 counted polls, of which at least nine in ten must be close.
  EXPECT_GE(close, polls * 9 / 10) << close << " of " << polls << " polls close";
}

INSTANTIATE_TEST_SUITE_P(Drivers, BassClock, testing::Values("dummy", NO_SUCH_DRIVER),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

TEST_F(Bass, StandInDeviceConsumesInRealTime) {
  useDriver(NO_SUCH_DRIVER);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  ASSERT_TRUE(probe().standIn);
  HSTREAM h = BASS_StreamCreateFile(false, fixturePath("short.mp3").c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  auto start = Clock::now();
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  std::this_thread::sleep_for(milliseconds(1000));
  uint64_t delivered = probe().deliveredFrames;
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  /* Never ahead of real time by more than the buffer in hand; a loose lower
     bound, as a loaded machine may run it late. */
  EXPECT_LE(delivered, seconds * 44100 + 2 * probe().bufferFrames);
  EXPECT_GE(delivered, 0.5 * 44100);
}

TEST_F(Bass, SpectrumShowsThePlayingSine) {
  useDriver(NO_SUCH_DRIVER);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  HSTREAM h = BASS_StreamCreateFile(false, fixturePath("sine.mp3").c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  std::this_thread::sleep_for(milliseconds(400));
  DWORD result = 0;
  std::vector<float> s = spectrum(h, &result);
  EXPECT_EQ(result, 256u * 4);
  // Scans bins 1 to 255 against bin 0; the strict > keeps the first of equal peaks.
  int peak = 0;
  for (int k = 1; k < 256; k++)
    if (s[k] > s[peak])
      peak = k;
  EXPECT_EQ(peak, 32);
  EXPECT_NEAR(s[32], 0.5, 0.05);
  EXPECT_LT(s[100], 0.01);
}

TEST_F(Bass, RestartGoesBackToTheBeginning) {
  useDriver(NO_SUCH_DRIVER);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  HSTREAM h = BASS_StreamCreateFile(false, fixturePath("short.mp3").c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(BASS_ChannelPlay(h, false)); /* playing on: no change */
  QWORD before = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
  // 176 × 200 = 35 200 bytes, just under 200 ms of 44.1 kHz stereo at 176.4 bytes a millisecond.
  // After 500 ms of play it must be past that.
  EXPECT_GT(before, 176u * 200);
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  EXPECT_LT(BASS_ChannelGetPosition(h, BASS_POS_BYTE), before);
  std::this_thread::sleep_for(milliseconds(100));
  // Still behind 100 ms later, so the restart is not undone by frames already queued.
  EXPECT_LT(BASS_ChannelGetPosition(h, BASS_POS_BYTE), before);
}

TEST_F(Bass, ExitWhileMusicPlaysEndsCleanly) {
  /* The player ends through exit() on a script error, with no BASS_Free. */
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child calls exit() while the stream plays. The test passes only if the process ends with
  // exactly code 129, not by a signal.
  EXPECT_EXIT(
      {
        useDriver(NO_SUCH_DRIVER);
        BASS_Init(-1, 44100, 0, nullptr, nullptr);
        HSTREAM h =
            BASS_StreamCreateFile(false, fixturePath("short.mp3").c_str(), 0, 0, 0);
        BASS_ChannelPlay(h, true);
        std::this_thread::sleep_for(milliseconds(200));
        std::exit(129);
      },
      testing::ExitedWithCode(129), "");
}
