/* The studio's command line:
   quavermoth-studio [FOLDER] [--start TIME] [--no-vsync]. */
#ifndef QM_STUDIO_ARGUMENTS_H
#define QM_STUDIO_ARGUMENTS_H

#include <string>

#include "common/music_time.h"

struct StudioArguments {
  std::string folder = "."; /* the show's folder */
  MusicTime start;          /* a bar position counts in the show's tempo */
  bool noVsync = false;     /* present as fast as possible, for measuring */
  bool help = false;
};

/* Fills args from argv; false with a one-line reason in error on a bad
   command line. */
bool parseStudioArguments(int argc, char **argv, StudioArguments &args,
                          std::string &error);

extern const char *const STUDIO_USAGE;
/* The usage line, the options and the keys. */
std::string studioHelp();

#endif
