/* The command line of quavermoth-capture, read into settings. */
#ifndef QM_CAPTURE_CAPTURE_ARGS_H
#define QM_CAPTURE_CAPTURE_ARGS_H

#include <cstdint>
#include <string>

#include "common/music_time.h"
#include "video/video_settings.h"

struct CaptureArgs {
  static const int MAX_FPS = 240;
  static const int MAX_WIDTH = 7680;
  static const int MAX_HEIGHT = 4320;

  std::string folder = "."; /* the show: skript.lua and lowrider.mp3 */
  std::string out;
  int fps = 60;
  MusicTime from, to;            /* as given: a bar position waits for the show's tempo */
  bool hasTo = false;            /* else the song's end */
  uint32_t fromMs = 0, toMs = 0; /* set by resolveCaptureTimes for bars */
  int width = 1920, height = 1080;
  int quality = VideoSettings::DEFAULT_QUALITY;
  /* Off only in benchmarks: the drawing alone, the floor of the capture. */
  bool encode = true;
};

enum class ArgsResult { RUN, HELP, BAD };

/* On BAD, error says what was wrong in one line. */
ArgsResult parseCaptureArgs(int argc, char **argv, CaptureArgs &args, std::string &error);

/* fromMs and toMs of bar positions, counted in tempo, once the show's top
   level has run; false with the message in error. */
bool resolveCaptureTimes(CaptureArgs &args, const Tempo &tempo, std::string &error);

extern const char *const CAPTURE_USAGE; /* one line */
/* All of it, after the usage line. */
std::string captureHelp();

#endif
