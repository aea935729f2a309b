#include "script/guarded_app.h"

#include <exception>
#include <iostream>
#include <new>

#include "scene/image_file.h"
#include "script/frame_step.h"
#include "slb/critical_error.h"
#include "slb/interrupt.h"

GuardedApp::GuardedApp() {
  makeInterruptible();
  imageDecodeShouldStop = SLB::timeIsUp;
}

bool GuardedApp::run(const char *path, SLB::CallFailure &failure) {
  bool ok;
  try {
    ok = safeDoFile(path);
  } catch (const std::exception &e) {
    std::cout << "ERROR:" << e.what();
    return true;
  }
  if (!ok && exitRequested())
    return true; /* os.exit at the top level: the owner ends the run */
  if (!ok) {
    failure.line = SLB::LOAD_LINE;
    try {
      failure.text = getLastError();
    } catch (const std::bad_alloc &) {
      failure.text.clear(); /* the failure still counts, if with less to say */
    }
  }
  return ok;
}

bool GuardedApp::stepFrame(SLB::CallFailure &failure) {
  return ::stepFrame(getState(), lastBeat, lastBeat16, &failure);
}
