/* The tempo a show's top level left where the studio and the capture tool
   look for it: the global `tempo`, a table with the fields bpm, firstBeat
   and beatsPerBar, as the tempo helper's Tempo.new makes it. */
#ifndef QM_SCRIPT_SHOW_TEMPO_H
#define QM_SCRIPT_SHOW_TEMPO_H

#include <string>

#include <lua.hpp>

#include "common/tempo.h"

enum class ShowTempo {
  NONE,     /* no global tempo: the player's tempo goes on */
  GIVEN,    /* tempo holds the show's */
  UNUSABLE, /* a global tempo that is no tempo; why says how */
};

/* Reads the fields raw, so no script code runs. tempo is changed only when
   the show gives one. */
ShowTempo readShowTempo(lua_State *L, Tempo &tempo, std::string &why);

/* "the global tempo WHY, so bars count at the player's 100 beats a minute" */
std::string unusableTempoText(const std::string &why);

#endif
