/* Progress of a capture on standard error: on a terminal a bar redrawn in
   place (frames, speed as a multiple of real time, time left), otherwise a
   plain line at every tenth. Wall time is only shown, never used to draw. */
#ifndef QM_CAPTURE_PROGRESS_H
#define QM_CAPTURE_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class Progress {
public:
  Progress(uint64_t totalFrames, int fps, bool terminal, std::FILE *stream = stderr);

  void update(uint64_t framesDone);
  /* Ends the bar's line, if one is shown. */
  void finish();
  double elapsedSeconds() const;
  /* Seconds of show made per second of wall time. */
  double speed(uint64_t framesDone) const;

private:
  void drawBar(uint64_t framesDone);

  uint64_t total_;
  int fps_;
  bool terminal_;
  std::FILE *stream_;
  std::chrono::steady_clock::time_point start_, lastDraw_;
  int lastTenth_ = 0;
  bool barShown_ = false;
};

#endif
