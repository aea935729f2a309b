#include "capture/capture_exits.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "audio/bass.h"
#include "capture/capture_args.h"
#include "capture/capture_session.h"
#include "capture/frame_timing.h"
#include "slb/critical_error.h"

namespace {

CaptureState *session = nullptr;
bool criticalSeen = false;

volatile sig_atomic_t stopSignal = 0;
char emergencyPath[PATH_MAX + 1]; /* the temporary file, for a second signal */

} // namespace

std::string captureWhere(const CaptureState &s) {
  if (!s.drawing)
    return "while skript.lua ran its top level, before the first frame";
  return "at frame " + std::to_string(s.frame) + " (music time " +
         formatClock(frameMs(s.fromMs, s.fps, s.frame)) + ")";
}

std::string captureEndedByScript(const CaptureState &s) {
  return "the script ended the run " + captureWhere(s) + "; nothing was written to " +
         s.out;
}

/* The kit's report is out; exit(129) follows. */
static void onCriticalError(const char *message, size_t length) {
  criticalSeen = true;
  if (!session || session->done)
    return;
  session->pipeline.stop();
  session->writer.cancel();
  BASS_Free();
  if (length == 0 || message[length - 1] != '\n')
    std::fputc('\n', stderr);
  std::fprintf(stderr,
               "quavermoth-capture: the script failed %s; nothing was written to %s\n",
               captureWhere(*session).c_str(), session->out.c_str());
  session->done = true;
}

/* Any other exit() mid-capture, such as the script's os.exit: the capture is
   not whole, so it fails, whatever status was asked for. */
static void onExit() {
  if (!session || session->done || criticalSeen)
    return;
  session->pipeline.stop();
  session->writer.cancel();
  BASS_Free();
  std::fprintf(stderr, "quavermoth-capture: %s\n",
               captureEndedByScript(*session).c_str());
  std::fflush(nullptr);
  _exit(CAPTURE_FAILED);
}

/* The first signal is taken at the next frame; a second ends the run now. */
static void onSignal(int signal) {
  if (stopSignal) {
    if (emergencyPath[0])
      unlink(emergencyPath);
    _exit(128 + signal);
  }
  stopSignal = signal;
}

int captureStopSignal() { return stopSignal; }

void watchCaptureExits(CaptureState *state) {
  session = state;
  const std::string &temporary = state->writer.temporary();
  std::error_code ec;
  if (!std::filesystem::is_directory(temporary, ec) &&
      temporary.size() < sizeof emergencyPath)
    std::memcpy(emergencyPath, temporary.c_str(), temporary.size() + 1);
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  SLB::setCriticalHook(onCriticalError);
  std::atexit(onExit);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP})
    sigaction(s, &action, nullptr);
}
