/* The ends of a capture outside its own run: a critical script error (the
   kit's hook, before its exit(129)), any other exit(), every signal that
   would end the process, and a crash. Each removes the unfinished output;
   those that can still talk say where the show was. */
#ifndef QM_CAPTURE_CAPTURE_EXITS_H
#define QM_CAPTURE_CAPTURE_EXITS_H

#include <atomic>
#include <cstdint>
#include <string>

#include "capture/frame_pipeline.h"
#include "video/video_writer.h"

/* Kept up to date on the main thread, where those ends run too. */
struct CaptureState {
  VideoWriter writer;
  FramePipeline pipeline; /* into the writer: stopped before it */
  std::string out;        /* as it was named on the command line */
  uint32_t fromMs = 0;
  int fps = 60;
  bool drawing = false; /* past the script's top level */
  uint64_t frame = 0;   /* being drawn */
  /* Finished or cleaned up: nothing more to do. Read by signal handlers. */
  std::atomic<bool> done{false};
};

/* state must outlive every exit path (a static); set up once, after the
   writer is open. */
void watchCaptureExits(CaptureState *state);

/* The signal that asked for the end, taken once the script's work of the
   frame is over (it is stopped at once, if it runs); 0 if none.
   Ctrl-C, SIGTERM and SIGHUP, but also SIGPIPE, SIGXCPU, SIGUSR1 and every
   other signal whose default is to end the process. */
int captureStopSignal();
/* The exit status of a run ended by signal: 128 + its number, as a shell
   reports a process it killed. */
int signalStatus(int signal);

/* "at frame 42 (music time 0:00.700)", or before the first frame. */
std::string captureWhere(const CaptureState &state);
/* What is said when the run ends on a signal, or when the script ends it
   with a failing status (os.exit(1)): nothing is written. */
std::string captureInterrupted(const CaptureState &state, int signal);
std::string captureEndedByScript(const CaptureState &state);

#endif
