/* The studio's command line: quavermoth-studio [FOLDER] [--start TIME]. */
#ifndef QM_STUDIO_ARGUMENTS_H
#define QM_STUDIO_ARGUMENTS_H

#include <cstdint>
#include <string>

struct StudioArguments {
  std::string folder = "."; /* the show's folder */
  uint32_t startMs = 0;
  bool help = false;
};

/* Fills args from argv; false with a one-line reason in error on a bad
   command line. */
bool parseStudioArguments(int argc, char **argv, StudioArguments &args,
                          std::string &error);

/* "90000" or "1:30" or "1:30.250" as milliseconds; false when malformed or
   beyond 2^32 - 1 ms. */
bool parseStudioTime(const std::string &text, uint32_t &ms);

extern const char *const STUDIO_USAGE;
extern const char *const STUDIO_HELP;

#endif
