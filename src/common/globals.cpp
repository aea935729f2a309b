/*
 * Storage for the window, drawing target and music stream handles.
 */
#include "common/globals.h"

SDL_Window *sdlWindow = nullptr;
SDL_Renderer *sdlRenderer = nullptr;
HSTREAM musicStream = 0;
