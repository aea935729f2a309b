/* Progress of a capture on standard error: on a terminal a bar redrawn in
   place (frames, speed as a multiple of real time, time left), otherwise a
   plain line at every tenth. Wall time is only shown, never used to draw. */
#ifndef QM_CAPTURE_PROGRESS_H
#define QM_CAPTURE_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

/* The bar's line for a terminal `columns` wide, kept shorter than that so
   it never wraps: the bar narrows, then the speed, the bar and the time
   left give way, in that order. */
std::string progressLine(uint64_t done, uint64_t total, double speed,
                         const std::string &left, int columns);

class Progress {
public:
  /* columns 0: as wide as the terminal is at each redraw. */
  Progress(uint64_t totalFrames, int fps, bool terminal, std::FILE *stream = stderr,
           int columns = 0);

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
  int columns_;
  size_t shown_ = 0; /* characters of the bar's line last drawn */
  std::chrono::steady_clock::time_point start_, lastDraw_;
  int lastTenth_ = 0;
  bool barShown_ = false;
};

#endif
