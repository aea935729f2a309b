#include "script/frame_step.h"

#include <SDL.h>

#include "audio/bass.h"
#include "common/globals.h"
#include "scene/renderer.h"
#include "script/callbacks.h"

void clearFrame() {
  SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
  SDL_RenderClear(sdlRenderer);
}

bool stepFrame(lua_State *L, uint32_t &lastBeat, uint32_t &lastBeat16,
               SLB::CallFailure *failure) {
  clearFrame();
  if (!currentRenderer) /* no spectrum is fetched and no script runs */
    return true;
  /* Straight into the renderer's own array: every call of the frame sees it. */
  BASS_ChannelGetData(musicStream, currentRenderer->fft, BASS_DATA_FFT512);
  return callScriptGlobal(L, "onFrame", failure) &&
         dispatchBeats(L, lastBeat, lastBeat16, failure);
}
