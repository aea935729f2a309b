/*
 * Converts bar positions in --from and --to to milliseconds once the show's top level has run,
 * counting in the tempo read from the Lua state, and notes each result on standard error.
 */
#include "capture/bar_times.h"

#include "capture/capture_notes.h"
#include "script/show_tempo.h"

bool resolveBarTimes(lua_State *L, CaptureArgs &args, std::string &error) {
  if (!args.from.inBars && !args.to.inBars)
    return true; /* the show's tempo changes nothing */
  Tempo tempo;
  std::string why;
  ShowTempo given = readShowTempo(L, tempo, why);
  if (given == ShowTempo::UNUSABLE)
    note(nullptr, unusableTempoText(why));
  if (!resolveCaptureTimes(args, tempo, error))
    return false;
  // Anything but GIVEN is reported as the player's tempo, an unusable one included.
  std::string whose = given == ShowTempo::GIVEN ? "the show's" : "the player's";
  if (args.from.inBars)
    note(nullptr, "--from " + args.from.text + " is " + formatClock(args.fromMs) +
                      " at " + whose + " tempo (" + describeTempo(tempo) + ")");
  if (args.hasTo && args.to.inBars)
    note(nullptr, "--to " + args.to.text + " is " + formatClock(args.toMs) + " at " +
                      whose + " tempo (" + describeTempo(tempo) + ")");
  return true;
}
