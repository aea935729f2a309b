#include "capture/capture_exits.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
#include "slb/interrupt.h"

namespace {

CaptureState *session = nullptr;
bool criticalSeen = false;

std::atomic<int> stopSignal{0}; /* lock-free: set from handlers on any thread */
/* The temporary, for the ends that cannot wait for the main thread. */
char emergencyPath[PATH_MAX + 1];
bool emergencyFolder = false;

/* Signals whose default is to end the process and that ask for it from
   outside: each is taken at the next frame, the first one only. */
const int STOP_SIGNALS[] = {SIGINT,  SIGTERM, SIGHUP,    SIGPIPE, SIGUSR1,
                            SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                            SIGPOLL, SIGPWR,  SIGSTKFLT};
/* A crash, or a signal that asks for a core dump: the temporary goes, then
   the signal is handled as before us (a sanitizer's report, a core). */
const int CRASH_SIGNALS[] = {SIGQUIT, SIGILL, SIGTRAP, SIGABRT,
                             SIGBUS,  SIGFPE, SIGSEGV, SIGSYS};
struct sigaction beforeUs[NSIG];

} // namespace

int signalStatus(int signal) { return 128 + signal; }

std::string captureWhere(const CaptureState &s) {
  if (!s.drawing)
    return "while skript.lua ran its top level, before the first frame";
  return "at frame " + std::to_string(s.frame) + " (music time " +
         formatClock(frameMs(s.fromMs, s.fps, s.frame)) + ")";
}

std::string captureInterrupted(const CaptureState &s, int signal) {
  std::string cause = "interrupted";
  if (signal == SIGPIPE) {
    cause = "its output was closed (SIGPIPE)";
  } else if (signal != SIGINT) {
    const char *name = sigabbrev_np(signal);
    cause +=
        name ? std::string(" by SIG") + name : " by signal " + std::to_string(signal);
  }
  return cause + " " + captureWhere(s) + "; nothing was written to " + s.out;
}

std::string captureEndedByScript(const CaptureState &s) {
  return "the script ended the run " + captureWhere(s) + "; nothing was written to " +
         s.out;
}

/* Only calls that are safe in a signal handler: the encoder may still be
   adding files, so a few rounds. */
static void removeTemporaryNow() {
  if (!emergencyPath[0])
    return;
  if (!emergencyFolder) {
    unlink(emergencyPath);
    return;
  }
  for (int round = 0; round < 4; round++) {
    int fd = open(emergencyPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      return;
    alignas(struct dirent64) char entries[4096];
    ssize_t n;
    while ((n = getdents64(fd, entries, sizeof entries)) > 0)
      for (ssize_t at = 0; at < n;) {
        const struct dirent64 *e = reinterpret_cast<struct dirent64 *>(entries + at);
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
          unlinkat(fd, e->d_name, 0);
        at += e->d_reclen;
      }
    close(fd);
    if (rmdir(emergencyPath) == 0 || errno != ENOTEMPTY)
      return;
  }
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

/* Any other exit() mid-capture: the capture is not whole, so it fails,
   whatever status was asked for. */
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

/* The first signal stops the script and is taken at the end of its frame; a
   second ends the run now.
   A broken pipe repeats with every write that follows it, so it never
   counts as a second. */
static void onStopSignal(int signal) {
  int first = 0;
  if (stopSignal.compare_exchange_strong(first, signal)) {
    SLB::requestStop(); /* a script that does not return stops now */
    return;
  }
  if (signal == SIGPIPE)
    return;
  if (!session->done)
    removeTemporaryNow();
  _exit(signalStatus(signal));
}

static void onCrash(int signal) {
  if (!session->done)
    removeTemporaryNow();
  sigaction(signal, &beforeUs[signal], nullptr);
  raise(signal); /* delivered once this returns, or again by the fault */
}

/* A signal ignored from the start stays ignored (nohup, a background job
   of a script). */
static void handle(int signal, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART; /* the encoder's writes go on */
  sigemptyset(&action.sa_mask);
  if (sigaction(signal, nullptr, &beforeUs[signal]) == 0 &&
      beforeUs[signal].sa_handler != SIG_IGN)
    sigaction(signal, &action, nullptr);
}

int captureStopSignal() { return stopSignal.load(); }

void watchCaptureExits(CaptureState *state) {
  session = state;
  const std::string &temporary = state->writer.temporary();
  std::error_code ec;
  emergencyFolder = std::filesystem::is_directory(temporary, ec);
  if (temporary.size() < sizeof emergencyPath)
    std::memcpy(emergencyPath, temporary.c_str(), temporary.size() + 1);
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  SLB::setCriticalHook(onCriticalError);
  std::atexit(onExit);
  for (int s : STOP_SIGNALS)
    handle(s, onStopSignal);
  for (int s = SIGRTMIN; s <= SIGRTMAX; s++)
    handle(s, onStopSignal);
  for (int s : CRASH_SIGNALS)
    handle(s, onCrash);
}
