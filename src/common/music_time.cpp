/*
 * Turns written music times into MusicTime values and MusicTime values into clock milliseconds.
 * parseMusicTime sends text with a leading b to parseBars and the rest to parseClock; both build
 * on readNumber's saturating digit scan. A clock time is checked against CLOCK_MAX_MS at once, but
 * a bar position stays unresolved until musicTimeMs has a Tempo. The rest formats ms as clock or
 * bar text, words the errors and describes a tempo.
 */
#include "common/music_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char *const MUSIC_TIME_FORMS = "milliseconds, m:ss.sss or bBAR.BEAT.SIXTEENTH";

const char *const MUSIC_TIME_HELP =
    "TIME is milliseconds (90500), minutes:seconds (1:30.5, 1:30.500), or a bar\n"
    "position as the studio's overlay writes it, after a b: b17 (the start of\n"
    "bar 17), b17.3 (its third beat), b17.3.2 (that beat's second sixteenth),\n"
    "at the player's 100 beats a minute, 4 a bar.\n";

/* Digits only, at least one; values past the clock's range saturate, so a
   long number is out of range rather than malformed. */
static bool readNumber(const std::string &text, size_t &at, uint64_t &value) {
  size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    // Once value passes UINT32_MAX it stops growing, so it stays below about 4.3e10 and cannot
    // overflow; any such number is already past the clock.
    if (value <= UINT32_MAX)
      value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    at++;
  }
  return at > start;
}

/* "b" BAR ["." BEAT ["." SIXTEENTH]], each from 1, the sixteenth up to 4. */
static TimeError parseBars(const std::string &text, BarPosition &position) {
  // Parts left unwritten stay 1, so b17 reads as 17.1.1.
  uint64_t parts[3] = {1, 1, 1};
  size_t at = 1, count = 0;
  while (count < 3) {
    /* Bar 0 is the one before beat 1 of bar 1, as the overlay counts. */
    if (!readNumber(text, at, parts[count]) || (parts[count] == 0 && count > 0))
      return TimeError::MALFORMED;
    count++;
    // Text may end after any part; a trailing dot leads to a readNumber with no digits on the next
    // pass, which fails.
    if (at == text.size())
      break;
    if (text[at] != '.')
      return TimeError::MALFORMED;
    at++;
  }
  if (at != text.size() || parts[2] > SIXTEENTHS_PER_BEAT)
    return TimeError::MALFORMED;
  /* Too large a bar or beat is past the clock or the bar, once the tempo is
     known. */
  position.bar = static_cast<uint32_t>(std::min<uint64_t>(parts[0], UINT32_MAX));
  position.beat = static_cast<uint32_t>(std::min<uint64_t>(parts[1], UINT32_MAX));
  position.sixteenth = static_cast<uint32_t>(parts[2]);
  return TimeError::NONE;
}

/* MINUTES ":" SS ["." 1 to 3 digits], or MILLISECONDS. */
static TimeError parseClock(const std::string &text, uint64_t &ms) {
  size_t at = 0;
  uint64_t first;
  if (!readNumber(text, at, first))
    return TimeError::MALFORMED;
  if (at == text.size()) {
    ms = first;
    return TimeError::NONE;
  }
  uint64_t seconds, fraction = 0;
  size_t secondsAt = ++at;
  // Seconds take exactly two digits in 0..59, so 1:5 and 1:60 are malformed.
  if (text[secondsAt - 1] != ':' || !readNumber(text, at, seconds) ||
      at - secondsAt != 2 || seconds > 59)
    return TimeError::MALFORMED;
  if (at < text.size()) {
    size_t fractionAt = ++at;
    // One to three fraction digits, and they must end the text.
    if (text[fractionAt - 1] != '.' || !readNumber(text, at, fraction) ||
        at != text.size() || at - fractionAt > 3)
      return TimeError::MALFORMED;
    // Scales by the missing digits: ".05" is multiplied once, giving 50 ms.
    for (size_t digits = at - fractionAt; digits < 3; digits++)
      fraction *= 10; /* ".3" is 300 ms */
  }
  // For example, 1:30.5 gives (1*60+30)*1000+500 = 90500.
  ms = (first * 60 + seconds) * 1000 + fraction; /* first saturated: no overflow */
  return TimeError::NONE;
}

TimeError parseMusicTime(const std::string &text, MusicTime &time) {
  // Filled in as a local copy and assigned only at the end, so that time stays unchanged on every
  // error path.
  MusicTime read;
  read.text = text;
  if (!text.empty() && text[0] == 'b') {
    TimeError error = parseBars(text, read.position);
    if (error != TimeError::NONE)
      return error;
    read.inBars = true;
  } else {
    uint64_t ms;
    TimeError error = parseClock(text, ms);
    if (error != TimeError::NONE)
      return error;
    // 24347888, which is 405:47.888, is the last value accepted.
    if (ms > CLOCK_MAX_MS)
      return TimeError::PAST_THE_CLOCK;
    read.ms = static_cast<uint32_t>(ms);
  }
  time = read;
  return TimeError::NONE;
}

TimeError musicTimeMs(const MusicTime &time, const Tempo &tempo, uint32_t &ms) {
  if (!time.inBars) {
    ms = time.ms;
    return TimeError::NONE;
  }
  const BarPosition &p = time.position;
  // Beats count from 1, so a 4-beat bar accepts beats 1 to 4.
  if (p.beat > tempo.beatsPerBar)
    return TimeError::NO_SUCH_BEAT;
  /* Bars of one beat at the fastest tempo still pass the clock's range
     long before an int64 would overflow. */
  if (p.bar > CLOCK_MAX_MS)
    return TimeError::PAST_THE_CLOCK;
  // A zero-based beat index from beat 1 of bar 1: at 4 beats a bar, b17.3 gives 16*4+2 = 66, and
  // bar 0 gives a negative index.
  int64_t beat = (static_cast<int64_t>(p.bar) - 1) * tempo.beatsPerBar + (p.beat - 1);
  // For b17.3.2 at the default tempo, sixteenth 66*4+1 = 265 starts at 265*150 = 39750 ms.
  int64_t start = sixteenthStartMs(tempo, beat * SIXTEENTHS_PER_BEAT + (p.sixteenth - 1));
  if (start > static_cast<int64_t>(CLOCK_MAX_MS))
    return TimeError::PAST_THE_CLOCK;
  // start is negative only for positions before 0:00, such as bar 0 when beat 1 is at 0.
  ms = start < 0 ? 0 : static_cast<uint32_t>(start);
  return TimeError::NONE;
}

// NONE gives an empty string.
std::string timeErrorText(TimeError error, const Tempo &tempo) {
  switch (error) {
  case TimeError::PAST_THE_CLOCK:
    return "out of range (the music clock ends at " + formatClock(CLOCK_MAX_MS) + ")";
  case TimeError::NO_SUCH_BEAT:
    return "out of range (a bar has " + std::to_string(tempo.beatsPerBar) +
           (tempo.beatsPerBar == 1 ? " beat)" : " beats)");
  case TimeError::MALFORMED:
    return std::string("not a time (") + MUSIC_TIME_FORMS + ")";
  case TimeError::NONE:
    break;
  }
  return "";
}

std::string formatClock(uint64_t ms) {
  // 48 bytes hold any result: at most 20 digits of minutes plus 7 more characters.
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%02u.%03u",
                static_cast<unsigned long long>(ms / 60000),
                static_cast<unsigned>(ms / 1000 % 60), static_cast<unsigned>(ms % 1000));
  return text;
}

std::string formatBarBeat(uint32_t ms, const Tempo &tempo) {
  // Each level is taken as an offset inside its parent: at the default tempo, 1000 ms is sixteenth
  // 6, beat 1 and bar 0, which prints as 1.2.3.
  int64_t sixteenth = sixteenthAt(tempo, ms);
  int64_t beat = beatAt(tempo, ms), bar = barAt(tempo, ms);
  char text[80];
  std::snprintf(text, sizeof text, "%lld.%lld.%lld", static_cast<long long>(bar + 1),
                static_cast<long long>(beat - bar * tempo.beatsPerBar + 1),
                static_cast<long long>(sixteenth - beat * SIXTEENTHS_PER_BEAT + 1));
  return text;
}

std::string describeTempo(const Tempo &tempo) {
  char text[160];
  double first = tempo.firstBeatMs;
  // The sign is printed separately because formatClock takes an unsigned count, so -250 shows as
  // -0:00.250; any fraction of a millisecond is dropped.
  std::string at = formatClock(static_cast<uint64_t>(std::fabs(first)));
  std::snprintf(text, sizeof text, "%.10g beats a minute, %u a bar, beat 1 at %s%s",
                tempo.bpm, tempo.beatsPerBar, first < 0 ? "-" : "", at.c_str());
  return text;
}
