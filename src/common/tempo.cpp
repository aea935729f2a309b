#include "common/tempo.h"

#include <cmath>

#include "common/music_clock.h"

static int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool isValidTempo(const Tempo &t) {
  return t.bpm >= Tempo::MIN_BPM && t.bpm <= Tempo::MAX_BPM &&
         std::fabs(t.firstBeatMs) <= CLOCK_MAX_MS && t.beatsPerBar >= 1 &&
         t.beatsPerBar <= Tempo::MAX_BEATS_PER_BAR;
}

/* A sixteenth lasts 15000 / bpm ms. The ms times bpm comes first: for a whole
   bpm and first beat the product is exact, and so is the floor of a
   correctly rounded quotient of two whole numbers. The helper writes the
   same expression. Bounded by the valid tempo and an ms within twice the
   clock's range, the result fits an int64 many times over. */
int64_t sixteenthAt(const Tempo &t, int64_t ms) {
  double exact = (static_cast<double>(ms) - t.firstBeatMs) * t.bpm / 15000.0;
  return static_cast<int64_t>(std::floor(exact));
}

int64_t beatAt(const Tempo &t, int64_t ms) {
  return floorDiv(sixteenthAt(t, ms), SIXTEENTHS_PER_BEAT);
}

int64_t barAt(const Tempo &t, int64_t ms) {
  return floorDiv(beatAt(t, ms), t.beatsPerBar);
}

int64_t sixteenthStartMs(const Tempo &t, int64_t n) {
  double exact = t.firstBeatMs + static_cast<double>(n) * 15000.0 / t.bpm;
  int64_t ms = static_cast<int64_t>(std::ceil(exact));
  /* The rounding of exact may be off by one against sixteenthAt: its word
     counts. */
  while (sixteenthAt(t, ms - 1) >= n)
    ms--;
  while (sixteenthAt(t, ms) < n)
    ms++;
  return ms;
}

int64_t beatStartMs(const Tempo &t, int64_t n) {
  return sixteenthStartMs(t, n * SIXTEENTHS_PER_BEAT);
}

int64_t barStartMs(const Tempo &t, int64_t n) {
  return beatStartMs(t, n * t.beatsPerBar);
}

int64_t msBarsAway(const Tempo &t, int64_t ms, int64_t bars) {
  int64_t bar = barAt(t, ms);
  int64_t target = barStartMs(t, bar + bars) + (ms - barStartMs(t, bar));
  int64_t next = barStartMs(t, bar + bars + 1);
  return target < next ? target : next - 1;
}
