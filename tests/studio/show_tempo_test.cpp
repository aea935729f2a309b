/* The tempo a show leaves in its global tempo, as the studio and the
   capture read it after the top level. */
#include <gtest/gtest.h>

#include <string>

#include "script/show_tempo.h"

namespace {

// Each case gives a script run as a top level, the result readShowTempo should return and the
// tempo fields expected afterwards. The defaults 100, 0 and 4 are what every NONE and UNUSABLE
// case expects the Tempo to still hold, so a rejected table must change none of them.
struct Case {
  const char *script;
  ShowTempo result;
  double bpm = 100, firstBeat = 0;
  uint32_t beatsPerBar = 4;
  // This is the exact message expected for an UNUSABLE result; for NONE and GIVEN the check
  // expects an empty why instead.
  const char *why = "";
};

TEST(ShowTempo, TheGlobalTempoReadRaw) {
  // The cases probe each bound. NaN and 1001 fail the bpm range, infinity and 1e9 fail as a
  // firstBeat, and 3.5 and 1e300 fail as whole beats per bar. A metatable on _G still yields NONE,
  // so the global itself is read without __index.
  const Case cases[] = {
      {"", ShowTempo::NONE},
      {"tempo = {bpm = 128}", ShowTempo::GIVEN, 128},
      {"tempo = {bpm = 90, firstBeat = 250.5, beatsPerBar = 3}", ShowTempo::GIVEN, 90,
       250.5, 3},
      {"tempo = {bpm = 127.5, firstBeat = -100, beatsPerBar = 64}", ShowTempo::GIVEN,
       127.5, -100, 64},
      /* the fields are the table's own: no __index, no script code runs */
      {"tempo = setmetatable({}, {__index = function() error('ran') end})",
       ShowTempo::UNUSABLE, 100, 0, 4, "has no bpm from 1 to 1000"},
      {"setmetatable(_G, {__index = function() return {bpm = 1} end})", ShowTempo::NONE},
      {"tempo = 128", ShowTempo::UNUSABLE, 100, 0, 4, "is no table"},
      {"tempo = {bpm = '128'}", ShowTempo::UNUSABLE, 100, 0, 4,
       "has no bpm from 1 to 1000"},
      {"tempo = {bpm = 0/0}", ShowTempo::UNUSABLE, 100, 0, 4,
       "has no bpm from 1 to 1000"},
      {"tempo = {bpm = 1001}", ShowTempo::UNUSABLE, 100, 0, 4,
       "has no bpm from 1 to 1000"},
      {"tempo = {bpm = 120, firstBeat = 1/0}", ShowTempo::UNUSABLE, 100, 0, 4,
       "has a firstBeat that is no number of milliseconds"},
      {"tempo = {bpm = 120, firstBeat = 1e9}", ShowTempo::UNUSABLE, 100, 0, 4,
       "has a firstBeat that is no number of milliseconds"},
      {"tempo = {bpm = 120, beatsPerBar = 3.5}", ShowTempo::UNUSABLE, 100, 0, 4,
       "has a beatsPerBar that is no whole number from 1 to 64"},
      {"tempo = {bpm = 120, beatsPerBar = 1e300}", ShowTempo::UNUSABLE, 100, 0, 4,
       "has a beatsPerBar that is no whole number from 1 to 64"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    // Each case gets a fresh state, so no global or metatable from one script reaches the next.
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, c.script), LUA_OK);
    Tempo tempo;
    // The string is preset to a non-empty value, so the check sees that NONE and GIVEN clear it
    // rather than leave it alone.
    std::string why = "unset";
    EXPECT_EQ(readShowTempo(L, tempo, why), c.result);
    EXPECT_EQ(why,
              c.result == ShowTempo::NONE || c.result == ShowTempo::GIVEN ? "" : c.why);
    EXPECT_EQ(tempo.bpm, c.bpm);
    EXPECT_EQ(tempo.firstBeat, c.firstBeat);
    EXPECT_EQ(tempo.beatsPerBar, c.beatsPerBar);
    // The read must leave the Lua stack as it found it, which is empty after dostring.
    EXPECT_EQ(lua_gettop(L), 0);
    lua_close(L);
  }
}

} // namespace
