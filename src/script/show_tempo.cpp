#include "script/show_tempo.h"

#include <cmath>

/* Plain storage: the reading may end in a Lua error (out of memory). */
struct Reading {
  ShowTempo result = ShowTempo::NONE;
  double bpm = 0, firstBeat = 0, beatsPerBar = 4;
  const char *why = "";
};

/* A field of the table on top, raw; false when it is there and no number. */
static bool numberField(lua_State *L, const char *name, double &value) {
  lua_pushstring(L, name);
  lua_rawget(L, -2);
  bool ok = lua_isnil(L, -1) || lua_type(L, -1) == LUA_TNUMBER;
  if (lua_type(L, -1) == LUA_TNUMBER)
    value = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return ok;
}

static int readFields(lua_State *L) {
  Reading *r = static_cast<Reading *>(lua_touserdata(L, 1));
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushstring(L, "tempo");
  lua_rawget(L, -2);
  if (lua_isnil(L, -1))
    return 0;
  r->result = ShowTempo::UNUSABLE;
  if (!lua_istable(L, -1)) {
    r->why = "is no table";
    return 0;
  }
  r->bpm = NAN; /* required */
  if (!numberField(L, "bpm", r->bpm) ||
      !(r->bpm >= Tempo::MIN_BPM && r->bpm <= Tempo::MAX_BPM))
    r->why = "has no bpm from 1 to 1000";
  else if (!numberField(L, "firstBeat", r->firstBeat) || !std::isfinite(r->firstBeat))
    r->why = "has a firstBeat that is no number of milliseconds";
  else if (!numberField(L, "beatsPerBar", r->beatsPerBar) ||
           !(r->beatsPerBar >= 1 && r->beatsPerBar <= Tempo::MAX_BEATS_PER_BAR) ||
           r->beatsPerBar != std::floor(r->beatsPerBar))
    r->why = "has a beatsPerBar that is no whole number from 1 to 64";
  else
    r->result = ShowTempo::GIVEN;
  return 0;
}

ShowTempo readShowTempo(lua_State *L, Tempo &tempo, std::string &why) {
  Reading r;
  lua_pushcfunction(L, readFields);
  lua_pushlightuserdata(L, &r);
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    lua_pop(L, 1);
    return ShowTempo::NONE; /* out of memory: no tempo to be had */
  }
  Tempo read;
  read.bpm = r.bpm;
  read.firstBeat = r.firstBeat;
  read.beatsPerBar =
      r.result == ShowTempo::GIVEN ? static_cast<uint32_t>(r.beatsPerBar) : 4;
  if (r.result == ShowTempo::GIVEN && !isValidTempo(read)) {
    r.result = ShowTempo::UNUSABLE; /* a first beat beyond the clock's range */
    r.why = "has a firstBeat that is no number of milliseconds";
  }
  if (r.result == ShowTempo::GIVEN)
    tempo = read;
  why = r.why;
  return r.result;
}

std::string unusableTempoText(const std::string &why) {
  return "the global tempo " + why + ", so bars count at the player's 100 beats a minute";
}
