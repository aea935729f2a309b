/* Music time as the studio and the capture tool read and write it:
   milliseconds (90500), minutes and seconds (1:30.5, 1:30.500), or a bar
   position after a b, as the studio's overlay writes it (b17, b17.3,
   b17.3.2: bar, beat in the bar, sixteenth in the beat, each from 1). */
#ifndef QM_COMMON_MUSIC_TIME_H
#define QM_COMMON_MUSIC_TIME_H

#include <cstdint>
#include <string>

#include "common/music_clock.h"
#include "common/tempo.h"

/* For the help texts and the messages. */
extern const char *const MUSIC_TIME_FORMS; /* "milliseconds, m:ss.sss or ..." */
extern const char *const MUSIC_TIME_HELP;  /* a paragraph, with examples */

/* Bar 0 is the one before bar 1: a pickup, when beat 1 comes after 0:00. */
struct BarPosition {
  uint32_t bar = 1, beat = 1, sixteenth = 1;
};

/* A time as written. A bar position waits for the show's tempo, known once
   the show's top level has run. */
struct MusicTime {
  std::string text; /* as written */
  bool inBars = false;
  uint32_t ms = 0;
  BarPosition position;
};

enum class TimeError {
  NONE,
  MALFORMED,
  PAST_THE_CLOCK, /* beyond CLOCK_MAX_MS */
  NO_SUCH_BEAT,   /* a beat the tempo's bars do not have */
};

/* On an error time is left as it was. */
TimeError parseMusicTime(const std::string &text, MusicTime &time);
/* The clock's ms for time: a bar position's first ms in tempo; one before
   the music's start is its start. */
TimeError musicTimeMs(const MusicTime &time, const Tempo &tempo, uint32_t &ms);
/* A few words on an error other than MALFORMED, for after "TIME: ". */
std::string timeErrorText(TimeError error, const Tempo &tempo);

/* 61234 as "1:01.234"; minutes grow as needed. */
std::string formatClock(uint64_t ms);
/* Bar, beat in the bar and sixteenth in the beat, each counted from 1: at
   the player's tempo 0 is "1.1.1", 2550 "2.1.2". */
std::string formatBarBeat(uint32_t ms, const Tempo &tempo = Tempo());
/* "128 beats a minute, 4 a bar, beat 1 at 0:00.250". */
std::string describeTempo(const Tempo &tempo);

#endif
