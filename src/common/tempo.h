/* A show's tempo and the bars it counts on the music clock: beats a minute,
   where beat 1 of bar 1 falls, and beats a bar. Indices count from beat 1 of
   bar 1 (0 there, negative before it); the tempo helper a show loads
   (tempo.lua) counts with the very same expressions, so both agree to the
   millisecond. */
#ifndef QM_COMMON_TEMPO_H
#define QM_COMMON_TEMPO_H

#include <cstdint>

const int SIXTEENTHS_PER_BEAT = 4;

/* The default is the player's clock: a beat every 600 ms from 0, four a bar. */
struct Tempo {
  static constexpr double MIN_BPM = 1, MAX_BPM = 1000;
  static const uint32_t MAX_BEATS_PER_BAR = 64;

  double bpm = 100;
  double firstBeatMs = 0;
  uint32_t beatsPerBar = 4;

  bool operator==(const Tempo &o) const {
    return bpm == o.bpm && firstBeatMs == o.firstBeatMs && beatsPerBar == o.beatsPerBar;
  }
  bool operator!=(const Tempo &o) const { return !(*this == o); }
};

/* False unless bpm is in MIN_BPM..MAX_BPM, the first beat a finite number
   of milliseconds within the clock's range either way, and 1 to
   MAX_BEATS_PER_BAR beats a bar. Every function below wants a valid tempo. */
bool isValidTempo(const Tempo &tempo);

/* The sixteenth, beat and bar the clock's ms falls in. */
int64_t sixteenthAt(const Tempo &tempo, int64_t ms);
int64_t beatAt(const Tempo &tempo, int64_t ms);
int64_t barAt(const Tempo &tempo, int64_t ms);

/* The first whole ms in which the clock reads sixteenth (beat, bar) n. */
int64_t sixteenthStartMs(const Tempo &tempo, int64_t n);
int64_t beatStartMs(const Tempo &tempo, int64_t n);
int64_t barStartMs(const Tempo &tempo, int64_t n);

/* ms moved by bars bars, keeping its place in its bar: the same ms after
   the bar's start, or the target bar's last ms when that bar is shorter. */
int64_t msBarsAway(const Tempo &tempo, int64_t ms, int64_t bars);

#endif
