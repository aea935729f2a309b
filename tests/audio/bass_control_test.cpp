/* Pause, seek, length and activity of a played stream: on SDL's disk driver,
   whose recording shows exactly what went out, and on the silent stand-in. */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "audio/bass_probe.h"
#include "audio_test_util.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const QWORD SHORT_BYTES = 882000; /* 5 s of 44.1 kHz 16-bit stereo */
const QWORD SINE_BYTES = 352800;  /* 2 s */
const QWORD NO_LENGTH = static_cast<QWORD>(-1);

class BassControl : public testing::Test {
protected:
  void TearDown() override { resetAudio(); }

  /* The silent stand-in device. */
  void initStandIn() {
    useDriver(NO_SUCH_DRIVER);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  }

  /* SDL's disk driver, a buffer every delayMs: by default a little faster
     than real time. */
  void initRecording(const char *delayMs = "10") {
    useDiskDriver(dir.path("out.raw"), delayMs);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  }

  std::vector<int16_t> recording() {
    BASS_Free(); /* closes the file */
    return readRecording(dir.path("out.raw"));
  }

  static HSTREAM open(const char *fixture) {
    return BASS_StreamCreateFile(false, fixturePath(fixture).c_str(), 0, 0, 0);
  }

  static void waitForTheEnd(HSTREAM h) {
    auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (BASS_ChannelIsActive(h) != BASS_ACTIVE_STOPPED && Clock::now() < giveUp)
      std::this_thread::sleep_for(milliseconds(5));
    ASSERT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED) << "the stream never ended";
  }

  static std::vector<float> spectrum(HSTREAM h) {
    std::vector<float> out(256, -1.0f);
    EXPECT_EQ(BASS_ChannelGetData(h, out.data(), BASS_DATA_FFT512), 256u * 4);
    return out;
  }

  TempDir dir;
};

} // namespace

TEST_F(BassControl, PauseHoldsAndPlayResumesWithNoGapAndNoRepeat) {
  initRecording();
  HSTREAM h = open("sine.mp3");
  ASSERT_NE(h, 0u);
  EXPECT_FALSE(BASS_ChannelPause(h)); /* not playing yet */
  ASSERT_TRUE(BASS_ChannelPlay(h, false));
  std::this_thread::sleep_for(milliseconds(400));
  ASSERT_TRUE(BASS_ChannelPause(h));
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
  EXPECT_FALSE(BASS_ChannelPause(h));
  QWORD held = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
  std::vector<float> heldSpectrum = spectrum(h);
  EXPECT_GT(held, 0u);
  EXPECT_FALSE(allZero(heldSpectrum));
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), held);
  EXPECT_EQ(spectrum(h), heldSpectrum);

  ASSERT_TRUE(BASS_ChannelPlay(h, false));
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
  QWORD resumed = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
  EXPECT_GE(resumed, held);
  EXPECT_LT(resumed, held + 4 * 441 * 5) << "more than 5 ms on at the resume";
  waitForTheEnd(h);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), SINE_BYTES);

  std::vector<Piece> pieces;
  std::string message;
  ASSERT_TRUE(splitIntoPieces(recording(), referenceDecode(fixturePath("sine.mp3")),
                              {0, -1}, &pieces, &message))
      << message;
  /* Cut where the device was held, the second piece going on to the end. */
  EXPECT_GE(pieces[0].frames, held / 4);
  EXPECT_EQ(pieces[1].start + pieces[1].frames, SINE_BYTES / 4);
}

TEST_F(BassControl, SeekWhilePlayingGoesOnWithTheSongsOwnFrames) {
  initRecording();
  HSTREAM h = open("short.mp3");
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  const size_t forward = 150001, back = 20000;
  std::this_thread::sleep_for(milliseconds(300));
  /* Byte positions inside a frame round down to it. */
  auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(BASS_ChannelSetPosition(h, forward * 4 + 3, BASS_POS_BYTE));
  QWORD at = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
  double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  EXPECT_GE(at, forward * 4);
  /* The disk driver takes a buffer every 10 ms: since the seek, no more can
     have played than it took in that time, and a buffer being interpolated.
     (The old place is 130 000 frames away.) */
  const double TAKEN_A_SECOND = 1024 / 0.010;
  QWORD played = static_cast<QWORD>(took * TAKEN_A_SECOND) + 2 * 1024;
  EXPECT_LT(at, (forward + played) * 4) << "the seek took " << took << " s";
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(BASS_ChannelSetPosition(h, back * 4, BASS_POS_BYTE));
  EXPECT_LT(BASS_ChannelGetPosition(h, BASS_POS_BYTE), forward * 4);
  waitForTheEnd(h);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), SHORT_BYTES);
  /* Seeking a stream that has ended leaves it stopped there. */
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 4 * 1000, BASS_POS_BYTE));
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 4u * 1000);

  std::vector<Piece> pieces;
  std::string message;
  ASSERT_TRUE(splitIntoPieces(recording(), referenceDecode(fixturePath("short.mp3")),
                              {0, forward, back}, &pieces, &message))
      << message;
  EXPECT_GT(pieces[0].frames, 0u);
  EXPECT_GT(pieces[1].frames, 0u);
  EXPECT_EQ(pieces[2].frames, SHORT_BYTES / 4 - back);
}

TEST_F(BassControl, SeeksWhilePlayingLeaveNoSilence) {
  /* A buffer every 5 ms: a device held for a moment writes silence, and the
     decoder still keeps ahead of a device at 4.6 times real time on a busy
     machine (at one every 2 ms it could not, and the ring ran dry). */
  initRecording("5");
  HSTREAM h = open("short.mp3");
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  /* Forward, back among the frames kept, back beyond them, to the start and
     near the end: each just after a kick, where no frame is silent, so the
     recording shows exactly where each piece begins. */
  const std::vector<int64_t> targets = {132400, 132400, 26560, 0, 185320};
  for (int64_t target : targets) {
    std::this_thread::sleep_for(milliseconds(30));
    ASSERT_TRUE(
        BASS_ChannelSetPosition(h, static_cast<QWORD>(target) * 4, BASS_POS_BYTE));
  }
  waitForTheEnd(h);

  std::vector<int64_t> starts = {0};
  starts.insert(starts.end(), targets.begin(), targets.end());
  std::vector<Piece> pieces;
  std::string message;
  ASSERT_TRUE(splitIntoPieces(recording(), referenceDecode(fixturePath("short.mp3")),
                              starts, &pieces, &message))
      << message;
  for (size_t k = 1; k < pieces.size(); k++) {
    SCOPED_TRACE(pieces[k].start);
    EXPECT_GT(pieces[k - 1].frames, 0u);
    EXPECT_EQ(pieces[k].silentBefore, 0u) << "silence where the seek was";
  }
  EXPECT_EQ(pieces.back().start + pieces.back().frames, SHORT_BYTES / 4);
}

TEST_F(BassControl, SeekWhilePausedShowsTheNewPlaceAtOnce) {
  initStandIn();
  HSTREAM h = open("short.mp3");
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  std::this_thread::sleep_for(milliseconds(200));
  ASSERT_TRUE(BASS_ChannelPause(h));
  std::vector<int16_t> song = referenceDecode(fixturePath("short.mp3"));
  const QWORD frames = SHORT_BYTES / 4;
  /* Forward, back, to the very start, next to and past the end. */
  for (QWORD target : {QWORD(132300), QWORD(7), QWORD(0), QWORD(1), frames - 1, frames,
                       frames + 1000, QWORD(100000)}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(BASS_ChannelSetPosition(h, target * 4, BASS_POS_BYTE));
    QWORD at = std::min(target, frames);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), at * 4);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
    if (at < frames)
      EXPECT_EQ(spectrum(h), referenceSpectrum(song, static_cast<int64_t>(at)));
    else
      EXPECT_TRUE(allZero(spectrum(h))) << "all of it heard";
  }
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 100000u * 4);
  ASSERT_TRUE(BASS_ChannelPlay(h, false));
  std::this_thread::sleep_for(milliseconds(200));
  QWORD on = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
  EXPECT_GT(on, 100000u * 4);
  EXPECT_LT(on, (100000u + 44100) * 4);
  /* Restart from a pause: from the beginning. */
  ASSERT_TRUE(BASS_ChannelPause(h));
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  EXPECT_LT(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 100000u * 4);
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
}

TEST_F(BassControl, SeekBeforePlayingStartsThere) {
  initStandIn();
  HSTREAM h = open("short.mp3");
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 4 * 176400, BASS_POS_BYTE));
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 4u * 176400);
  ASSERT_TRUE(BASS_ChannelPlay(h, false));
  waitForTheEnd(h);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), SHORT_BYTES);
  EXPECT_FALSE(BASS_ChannelPause(h));      /* ended: nothing to hold */
  EXPECT_TRUE(BASS_ChannelPlay(h, false)); /* still at the end */
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
}

TEST_F(BassControl, LengthActivityAndBadCalls) {
  initStandIn();
  HSTREAM h = open("sine.mp3");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), SINE_BYTES);
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
  EXPECT_EQ(BASS_ChannelGetLength(h, 1), NO_LENGTH);
  EXPECT_FALSE(BASS_ChannelSetPosition(h, 0, 1));
  for (DWORD bad : {0u, h + 1, 12345u}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(BASS_ChannelGetLength(bad, BASS_POS_BYTE), NO_LENGTH);
    EXPECT_EQ(BASS_ChannelIsActive(bad), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(BASS_ChannelPause(bad));
    EXPECT_FALSE(BASS_ChannelSetPosition(bad, 0, BASS_POS_BYTE));
  }
  ASSERT_TRUE(BASS_ChannelPlay(h, true));
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
  EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), SINE_BYTES);
  /* A played stream gives no samples to the caller. */
  std::vector<char> buffer(4096);
  EXPECT_EQ(BASS_ChannelGetData(h, buffer.data(), 4096), static_cast<DWORD>(-1));
  HSTREAM other = open("short.mp3");
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED); /* replaced */
  EXPECT_EQ(BASS_ChannelGetLength(other, BASS_POS_BYTE), SHORT_BYTES);
  BASS_Free();
  EXPECT_EQ(BASS_ChannelGetLength(other, BASS_POS_BYTE), NO_LENGTH);
  EXPECT_FALSE(BASS_ChannelPause(other));
}
