/* The global handles every layer shares: null or 0 until start-up sets them once. */
#ifndef QM_COMMON_GLOBALS_H
#define QM_COMMON_GLOBALS_H

#include "audio/bass.h"

struct SDL_Window;
struct SDL_Renderer;

/* The one window's size, fixed; sprites are drawn only where they reach it. */
const int WINDOW_WIDTH = 1920;
const int WINDOW_HEIGHT = 1080;

extern SDL_Window *sdlWindow;
extern SDL_Renderer *sdlRenderer; /* the one drawing target */
extern HSTREAM musicStream;

#endif
