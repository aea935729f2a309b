/*
 * Shared fuzzing helpers. inputFile writes each input to a file for loaders that take a path.
 * openDrawingTarget sets up SDL video on the dummy driver, once. fail reports a broken check on
 * standard error and aborts.
 */
#include "fuzz_util.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/globals.h"

namespace fuzz {

std::string inputFile(const uint8_t *data, size_t size, const char *suffix) {
  const char *dir = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. The pid in the name keeps parallel processes
  // apart, and "wb" truncates, so each call replaces the previous input.
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/qm-fuzz-" +
                     std::to_string(getpid()) + suffix;
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
    fail("cannot write the input file", __FILE__, __LINE__);
  return path;
}

void openDrawingTarget(int width, int height) {
  // A renderer already made returns at once, so calling this for every input costs nothing after
  // the first.
  if (sdlRenderer)
    return;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    fail(SDL_GetError(), __FILE__, __LINE__);
  sdlWindow = SDL_CreateWindow("Quavermoth", 0, 0, width, height, SDL_WINDOW_SHOWN);
  sdlRenderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_SOFTWARE);
  if (!sdlRenderer)
    fail(SDL_GetError(), __FILE__, __LINE__);
}

void silenceStdout() {
  std::fflush(stdout);
  int devnull = open("/dev/null", O_WRONLY);
  if (devnull >= 0) {
    dup2(devnull, 1);
    close(devnull);
  }
}

void fail(const char *what, const char *file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

} // namespace fuzz
