/* The shell's global handles: null or 0 until start-up sets them once. */
#ifndef QM_APP_GLOBALS_H
#define QM_APP_GLOBALS_H

#include "audio/bass.h"

struct SDL_Window;
struct SDL_Renderer;

extern SDL_Window *sdlWindow;
extern SDL_Renderer *sdlRenderer; /* the one drawing target */
extern HSTREAM musicStream;

#endif
