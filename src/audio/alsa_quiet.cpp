#include "audio/alsa_quiet.h"

#include <SDL.h>
#include <alsa/error.h>

/* SDL links the same libasound.so.2, so this is the handler its probes use. */
static snd_lib_error_handler_t previous = nullptr;
static bool quiet = false;

static void dropMessage(const char *, int, const char *, int, const char *, ...) {}

void alsaQuietBegin() {
  if (quiet || SDL_WasInit(SDL_INIT_AUDIO) != 0)
    return;
  previous = snd_lib_error;
  snd_lib_error_set_handler(&dropMessage);
  quiet = true;
}

void alsaQuietEnd() {
  if (!quiet || SDL_WasInit(SDL_INIT_AUDIO) != 0)
    return;
  snd_lib_error_set_handler(previous);
  quiet = false;
}
