/* The command line of quavermoth-capture, read into settings. */
#ifndef QM_CAPTURE_CAPTURE_ARGS_H
#define QM_CAPTURE_CAPTURE_ARGS_H

#include <cstdint>
#include <string>

#include "video/video_settings.h"

struct CaptureArgs {
  static const int MAX_FPS = 240;
  static const int MAX_WIDTH = 7680;
  static const int MAX_HEIGHT = 4320;

  std::string folder = "."; /* the show: skript.lua and lowrider.mp3 */
  std::string out;
  int fps = 60;
  uint32_t fromMs = 0;
  bool hasTo = false; /* else the song's end */
  uint32_t toMs = 0;
  int width = 1920, height = 1080;
  int quality = VideoSettings::DEFAULT_QUALITY;
  /* Off only in benchmarks: the drawing alone, the floor of the capture. */
  bool encode = true;
};

enum class ArgsResult { RUN, HELP, BAD };

/* On BAD, error says what was wrong in one line. */
ArgsResult parseCaptureArgs(int argc, char **argv, CaptureArgs &args, std::string &error);

/* "m:ss.sss" or plain milliseconds; false if text is neither. */
bool parseTime(const std::string &text, uint32_t &ms);
/* ms as m:ss.sss. */
std::string formatTime(uint64_t ms);

extern const char *const CAPTURE_USAGE; /* one line */
extern const char *const CAPTURE_HELP;  /* all of it */

#endif
