/* The capture's floor: the same run as quavermoth-capture, the same command
   line, with nothing encoded. What the drawing alone costs. */
#include <cstdio>
#include <string>

#include "capture/capture_args.h"
#include "capture/capture_session.h"

int main(int argc, char **argv) {
  CaptureArgs args;
  std::string error;
  if (parseCaptureArgs(argc, argv, args, error) != ArgsResult::RUN) {
    std::fprintf(stderr, "capture_floor: %s\n%s", error.c_str(), CAPTURE_USAGE);
    return 2;
  }
  args.encode = false;
  return runCapture(args);
}
