/* The studio's frames in step with the display. The studio is left open for
   hours while its author types, so it draws no frame the display cannot
   show: vsync where the renderer offers it; where it does not, or where its
   presents do not wait (a headless target says it syncs and does not), a
   cap at the display's refresh rate. The player keeps no cap. */
#ifndef QM_STUDIO_FRAME_PACER_H
#define QM_STUDIO_FRAME_PACER_H

#include <cstdint>

/* Refresh rate taken when the display names none. */
const int FALLBACK_REFRESH_HZ = 60;

/* When each frame may start; knows no clock and no SDL, so its rules can be
   checked with made-up times. */
class FramePacer {
public:
  enum class Mode { VSYNC, CAP, OFF };
  FramePacer(Mode mode, int64_t periodNs) : mode_(mode), periodNs_(periodNs) {}

  /* Told after each present, at nowNs: the time the next frame may start,
     nowNs itself or later. Vsync whose presents come faster than one and a
     half times the refresh rate over a second is found not to wait, and the
     cap takes over from the next frame on. */
  int64_t afterPresent(int64_t nowNs);
  Mode mode() const { return mode_; }

private:
  Mode mode_;
  int64_t periodNs_;
  int64_t due_ = 0;          /* the cap's: when the next frame may start */
  int64_t countedFrom_ = -1; /* vsync's: start of the second being counted */
  int64_t presents_ = 0;
};

/* Asks the shell's drawing target for vsync, or for none with noVsync, and
   gives the pacer for the display the window is on. */
FramePacer startFramePacing(bool noVsync);
/* After each present: waits until the next frame is due, and turns vsync
   off once the cap has taken over. */
void paceFrame(FramePacer &pacer);

#endif
