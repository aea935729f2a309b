/*
 * Reports capture progress to a stream, either as a terminal bar or as plain lines. On a terminal,
 * update redraws the bar at most every REDRAW interval, and always at the last frame. Otherwise it
 * prints one line each time a new tenth is reached. Speed is show seconds (frames / fps) per wall
 * second since construction.
 */
#include "capture/progress.h"

#include <cmath>

#include "capture/capture_args.h"

static const int BAR_WIDTH = 30;
static const std::chrono::milliseconds REDRAW(100);

Progress::Progress(uint64_t totalFrames, int fps, bool terminal, std::FILE *stream)
    : total_(totalFrames), fps_(fps), terminal_(terminal), stream_(stream),
      start_(std::chrono::steady_clock::now()), lastDraw_(start_ - REDRAW) {}

double Progress::elapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double Progress::speed(uint64_t framesDone) const {
  double elapsed = elapsedSeconds();
  return elapsed > 0 ? static_cast<double>(framesDone) / fps_ / elapsed : 0;
}

void Progress::drawBar(uint64_t done) {
  // E.g. 50 of 200 frames gives 50 * 30 / 200 = 7 '=' characters.
  int filled = static_cast<int>(done * BAR_WIDTH / total_);
  std::string bar(static_cast<size_t>(filled), '=');
  bar.resize(BAR_WIDTH, ' ');
  double rate = speed(done);
  std::string left = "--:--.---";
  if (rate > 0) {
    // Frames left over fps gives show seconds, and dividing by rate gives wall seconds: 300 frames
    // at 60 fps and 2x gives 2.5 s.
    double seconds = static_cast<double>(total_ - done) / fps_ / rate;
    if (seconds < 1e7) /* a finite, sane figure: the conversion stays in range */
      left = formatClock(static_cast<uint64_t>(seconds * 1000));
  }
  std::fprintf(stream_, "\r[%s] %llu/%llu frames  %.2fx real time  %s left ", bar.c_str(),
               static_cast<unsigned long long>(done),
               static_cast<unsigned long long>(total_), rate, left.c_str());
  std::fflush(stream_);
  barShown_ = true;
}

void Progress::update(uint64_t done) {
  // A zero total would divide by zero below, so nothing is shown.
  if (total_ == 0)
    return;
  if (terminal_) {
    auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ >= REDRAW || done == total_) {
      lastDraw_ = now;
      drawBar(done);
    }
    return;
  }
  // E.g. 45 of 200 frames gives tenth 2, printed as 20% once. Tenth 0 is never printed.
  int tenth = static_cast<int>(done * 10 / total_);
  if (tenth > lastTenth_) {
    lastTenth_ = tenth;
    std::fprintf(stream_,
                 "quavermoth-capture: %d%% (%llu/%llu frames, %.2fx real time)\n",
                 tenth * 10, static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_), speed(done));
    std::fflush(stream_);
  }
}

void Progress::finish() {
  if (barShown_)
    std::fputc('\n', stream_);
  barShown_ = false;
}
