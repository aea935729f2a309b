/* Music time as both command lines read it and the overlay writes it: the
   grammar once, bar positions in several tempos, and the written forms. */
#include <gtest/gtest.h>

#include <string>

#include "common/music_time.h"

namespace {

// The three outcomes every table below names, cut short so that each case stays on one line.
const TimeError OK = TimeError::NONE, BAD = TimeError::MALFORMED,
                PAST = TimeError::PAST_THE_CLOCK;

// One word of command line: ms is checked only when the parse succeeds and inBars is false,
// position only when inBars is true, so failing cases give just the text and the error.
struct TextCase {
  const char *text;
  TimeError error;
  uint32_t ms = 0; /* for a time */
  bool inBars = false;
  BarPosition position = {};
};

TEST(MusicTime, Grammar) {
  const TextCase cases[] = {
      /* milliseconds */
      {"0", OK, 0},
      {"57000", OK, 57000},
      {"0000123", OK, 123},
      {"24347888", OK, 24347888}, /* the clock's last ms */
      {"24347889", PAST},
      {"99999999999999999999", PAST}, /* however long, out of range */
      /* minutes:seconds, with up to three decimals */
      {"0:57", OK, 57000},
      {"0:57.3", OK, 57300},
      {"1:02.5", OK, 62500},
      {"0:57.035", OK, 57035},
      {"0:00.001", OK, 1},
      {"12:00", OK, 720000},
      {"405:47.888", OK, 24347888},
      {"405:47.889", PAST},
      {"999999:00", PAST},
      {"0:7", BAD}, /* seconds take two digits */
      {"0:60", BAD},
      {"1:300", BAD},
      {"0:57.", BAD},
      {"0:57.3000", BAD},
      {":57", BAD},
      {"1:2:3", BAD},
      {"1.5", BAD},
      /* bar positions */
      {"b17", OK, 0, true, {17, 1, 1}},
      {"b17.3", OK, 0, true, {17, 3, 1}},
      {"b17.3.2", OK, 0, true, {17, 3, 2}},
      {"b0.4.4", OK, 0, true, {0, 4, 4}},   /* the bar before bar 1 */
      {"b1.64.4", OK, 0, true, {1, 64, 4}}, /* the beats a bar has, known later */
      {"b99999999999", OK, 0, true, {UINT32_MAX, 1, 1}}, /* past the clock, later */
      {"b", BAD},
      {"b17.", BAD},
      {"b17.0", BAD},
      {"b17.1.0", BAD},
      {"b17.1.5", BAD}, /* four sixteenths a beat */
      {"b17.1.1.1", BAD},
      {"b.3", BAD},
      {"B17", BAD},
      {"b17,3", BAD},
      {"b-1", BAD},
      /* neither */
      {"", BAD},
      {"-5", BAD},
      {"+5", BAD},
      {"5s", BAD},
      {" 5", BAD},
      {"5 ", BAD},
      {"0x10", BAD},
      {"soon", BAD},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.text);
    MusicTime time;
    // A value no case expects, so a failing parse that wrote into ms before giving up would show
    // in the check below.
    time.ms = 12345;
    ASSERT_EQ(parseMusicTime(c.text, time), c.error);
    if (c.error != OK) {
      EXPECT_EQ(time.ms, 12345u); /* untouched */
      continue;
    }
    // The text is kept as given, so "0000123" keeps its leading zeros even though its ms is 123.
    EXPECT_EQ(time.text, c.text);
    EXPECT_EQ(time.inBars, c.inBars);
    if (c.inBars) {
      EXPECT_EQ(time.position.bar, c.position.bar);
      EXPECT_EQ(time.position.beat, c.position.beat);
      EXPECT_EQ(time.position.sixteenth, c.position.sixteenth);
    } else {
      EXPECT_EQ(time.ms, c.ms);
    }
  }
}

// Builds a tempo for the tables; a default Tempo() is the player's, which the cases show counts
// 600 ms a beat and four beats a bar, so "b2" is 2400 ms.
Tempo tempo(double bpm, double firstBeatMs = 0, uint32_t beatsPerBar = 4) {
  Tempo t;
  t.bpm = bpm;
  t.firstBeatMs = firstBeatMs;
  t.beatsPerBar = beatsPerBar;
  return t;
}

struct PositionCase {
  Tempo tempo;
  const char *text;
  TimeError error;
  uint32_t ms = 0;
};

// At 128 beats a minute a beat is 60000 / 128 = 468.75 ms and a bar 1875 ms; "b17.3.2" is 16 bars
// (30000) plus two beats (937.5) plus one sixteenth (117.1875), 31054.6875 ms, rounded up to
// 31055, the first whole ms inside that sixteenth.
TEST(MusicTime, BarPositionsCountInTheTempo) {
  // The waltz counts three beats of 666.67 ms from 250 ms, so bar 2 starts at 250 + 2000 = 2250;
  // early's first beat stands at -300 ms, so b1 is held at 0 and b1.2 is -300 + 500 = 200.
  const Tempo player, at128 = tempo(128), waltz = tempo(90, 250, 3), at127 = tempo(127),
                      early = tempo(120, -300);
  const PositionCase cases[] = {
      {player, "b1", OK, 0},
      {player, "b2", OK, 2400},
      {player, "b17", OK, 38400},
      {player, "b17.3", OK, 39600},
      {player, "b17.3.2", OK, 39750},
      {player, "b0.4.4", OK, 0}, /* before the music: its start */
      {player, "b10145", OK, 24345600},
      {player, "b10145.4.4", OK, 24347850}, /* the clock's last sixteenth */
      {player, "b10146", PAST},
      {player, "b99999999999", PAST},
      {player, "b1.5", TimeError::NO_SUCH_BEAT},
      {at128, "b2", OK, 1875},
      {at128, "b1.2", OK, 469},      /* 468.75 ms: the first whole ms in beat 2 */
      {at128, "b1.1.2", OK, 118},    /* 117.1875 */
      {at128, "b17.3.2", OK, 31055}, /* 31054.6875 */
      {waltz, "b1", OK, 250},
      {waltz, "b2", OK, 2250},
      {waltz, "b0.3", OK, 0},
      {waltz, "b1.4", TimeError::NO_SUCH_BEAT},
      {at127, "b1.2", OK, 473},    /* 472.44... */
      {at127, "b128", OK, 240000}, /* 127 beats a minute: bar 128 starts at 4:00 */
      {early, "b1", OK, 0},        /* -300 ms: before the music */
      {early, "b1.2", OK, 200},
  };
  for (const PositionCase &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + describeTempo(c.tempo));
    MusicTime time;
    // Every text here is well formed; only the step from position to ms, which needs the tempo,
    // can fail.
    ASSERT_EQ(parseMusicTime(c.text, time), OK);
    // Preset so that a failing conversion is seen to leave its output alone.
    uint32_t ms = 7;
    ASSERT_EQ(musicTimeMs(time, c.tempo, ms), c.error);
    EXPECT_EQ(ms, c.error == OK ? c.ms : 7u);
  }
  MusicTime plain;
  ASSERT_EQ(parseMusicTime("1:30.5", plain), OK);
  uint32_t ms = 0;
  EXPECT_EQ(musicTimeMs(plain, at128, ms), OK);
  EXPECT_EQ(ms, 90500u); /* a time is a time in any tempo */
}

// NO_SUCH_BEAT's text takes the tempo's beats per bar and writes "beat" without an s for a bar of
// one.
TEST(MusicTime, ErrorTexts) {
  EXPECT_EQ(timeErrorText(BAD, Tempo()),
            "not a time (milliseconds, m:ss.sss or bBAR.BEAT.SIXTEENTH)");
  EXPECT_EQ(timeErrorText(PAST, Tempo()),
            "out of range (the music clock ends at 405:47.888)");
  EXPECT_EQ(timeErrorText(TimeError::NO_SUCH_BEAT, tempo(90, 0, 3)),
            "out of range (a bar has 3 beats)");
  EXPECT_EQ(timeErrorText(TimeError::NO_SUCH_BEAT, tempo(90, 0, 1)),
            "out of range (a bar has 1 beat)");
}

struct WrittenCase {
  Tempo tempo;
  uint32_t ms;
  const char *clock;
  const char *barBeat;
};

// Each ms is written both ways; in the waltz a sixteenth is 166.67 ms, so ms 0, 250 ms before beat
// 1, falls in 0.3.3 (-83.3 to 83.3) and ms 249 in 0.3.4.
TEST(MusicTime, ClockAndBarBeatSixteenth) {
  const Tempo player, at128 = tempo(128), waltz = tempo(90, 250, 3);
  const WrittenCase cases[] = {
      {player, 0, "0:00.000", "1.1.1"},
      {player, 149, "0:00.149", "1.1.1"},
      {player, 150, "0:00.150", "1.1.2"},
      {player, 599, "0:00.599", "1.1.4"},
      {player, 600, "0:00.600", "1.2.1"},
      {player, 2399, "0:02.399", "1.4.4"},
      {player, 2400, "0:02.400", "2.1.1"},
      {player, 2550, "0:02.550", "2.1.2"},
      {player, 61234, "1:01.234", "26.3.1"},
      {player, 600000, "10:00.000", "251.1.1"},
      {player, 4294967295u, "71582:47.295", "1789570.3.4"},
      {at128, 468, "0:00.468", "1.1.4"},
      {at128, 469, "0:00.469", "1.2.1"},
      {at128, 1874, "0:01.874", "1.4.4"},
      {at128, 1875, "0:01.875", "2.1.1"},
      {at128, 31054, "0:31.054", "17.3.1"},
      {at128, 31055, "0:31.055", "17.3.2"},
      {waltz, 0, "0:00.000", "0.3.3"}, /* the pickup before beat 1 */
      {waltz, 249, "0:00.249", "0.3.4"},
      {waltz, 250, "0:00.250", "1.1.1"},
      {waltz, 2250, "0:02.250", "2.1.1"},
  };
  for (const WrittenCase &c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(formatClock(c.ms), c.clock);
    EXPECT_EQ(formatBarBeat(c.ms, c.tempo), c.barBeat);
  }
  // The clock's last ms, matching the range text above; the next line shows minutes are not capped
  // at 32 bits.
  EXPECT_EQ(formatClock(24347888), "405:47.888");
  EXPECT_EQ(formatClock(UINT64_MAX / 2), "153722867280912:55.807");
}

// The tempos include fractional bpm, an offset first beat and three or seven beats a bar, so
// rounding up to the first whole ms is checked where beats fall between milliseconds.
TEST(MusicTime, WrittenBarPositionsReadBackToTheirFirstMs) {
  /* What the overlay writes, read back, is the first ms it wrote it for. */
  for (const Tempo &t : {Tempo(), tempo(128), tempo(127, 13, 3), tempo(61.5, 700, 7)}) {
    SCOPED_TRACE(describeTempo(t));
    // Only the first ms at which a new position is written is read back; the following ms write
    // the same text and would read back earlier.
    std::string last;
    for (uint32_t ms = 0; ms < 20000; ms++) {
      std::string written = formatBarBeat(ms, t);
      if (written == last)
        continue;
      last = written;
      if (written[0] == '0')
        continue; /* the pickup starts before the music */
      MusicTime time;
      // The overlay's form has no leading b, so one is added to make it a bar position the grammar
      // takes.
      ASSERT_EQ(parseMusicTime("b" + written, time), OK) << written;
      uint32_t back = 0;
      ASSERT_EQ(musicTimeMs(time, t, back), OK) << written;
      ASSERT_EQ(back, ms) << written;
    }
  }
}

} // namespace
