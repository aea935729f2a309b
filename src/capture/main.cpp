/* quavermoth-capture: renders a show to a video file, frame-exact, with its
   music. The work is runCapture's; this entry only reads the command line. */
#include <cstdio>
#include <string>

#include "capture/capture_args.h"
#include "capture/capture_session.h"

int main(int argc, char **argv) {
  CaptureArgs args;
  std::string error;
  switch (parseCaptureArgs(argc, argv, args, error)) {
  case ArgsResult::HELP:
    std::fputs(CAPTURE_USAGE, stdout);
    std::fputs("\n", stdout);
    std::fputs(captureHelp().c_str(), stdout);
    return 0;
  case ArgsResult::BAD:
    std::fprintf(stderr, "quavermoth-capture: %s\n%s", error.c_str(), CAPTURE_USAGE);
    return CAPTURE_BAD_ARGUMENT;
  case ArgsResult::RUN:
    break;
  }
  return runCapture(args);
}
