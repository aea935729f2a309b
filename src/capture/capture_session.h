/* One capture from start to end: the show's folder, the offscreen target,
   the script runner, the song read by position, and the writer; returns the
   exit status. Ends of the run that bypass it (a critical script error, a
   signal, a crash) still remove the unfinished output. */
#ifndef QM_CAPTURE_CAPTURE_SESSION_H
#define QM_CAPTURE_CAPTURE_SESSION_H

#include "capture/capture_args.h"

enum CaptureStatus {
  CAPTURE_OK = 0,
  CAPTURE_FAILED = 1,       /* input, output or encoding */
  CAPTURE_BAD_ARGUMENT = 2, /* also a span outside the song */
};                          /* and 128 + the signal that ended it */

int runCapture(const CaptureArgs &args);

#endif
