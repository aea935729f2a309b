/* The ends of a capture outside its own run: a critical script error (the
   kit's hook, before its exit(129)), any other exit() such as the script's
   os.exit, and Ctrl-C or another ending signal. Each removes the unfinished
   output and says where the show was. */
#ifndef QM_CAPTURE_CAPTURE_EXITS_H
#define QM_CAPTURE_CAPTURE_EXITS_H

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
  bool done = false;    /* finished or cleaned up: nothing more to do */
};

/* state must outlive every exit path (a static); set up once, after the
   writer is open. */
void watchCaptureExits(CaptureState *state);

/* The signal that asked for the end, taken at the next frame; 0 if none. */
int captureStopSignal();

/* "at frame 42 (music time 0:00.700)", or before the first frame. */
std::string captureWhere(const CaptureState &state);
/* What is said when the script ends the run (os.exit): the capture is not
   whole, so nothing is written. */
std::string captureEndedByScript(const CaptureState &state);

#endif
