#include "capture/progress.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cmath>

#include "capture/capture_args.h"

static const size_t BAR_WIDTH = 30, MIN_BAR_WIDTH = 10;
static const int USUAL_COLUMNS = 80;
static const std::chrono::milliseconds REDRAW(100);

Progress::Progress(uint64_t totalFrames, int fps, bool terminal, std::FILE *stream,
                   int columns)
    : total_(totalFrames), fps_(fps), terminal_(terminal), stream_(stream),
      columns_(columns), start_(std::chrono::steady_clock::now()),
      lastDraw_(start_ - REDRAW) {}

std::string progressLine(uint64_t done, uint64_t total, double speed,
                         const std::string &left, int columns) {
  char text[64];
  std::snprintf(text, sizeof text, "%llu/%llu frames",
                static_cast<unsigned long long>(done),
                static_cast<unsigned long long>(total));
  std::string counts = text;
  std::snprintf(text, sizeof text, "  %.2fx real time", speed);
  std::string rate = text, remaining = "  " + left + " left";
  /* The last column stays free: some terminals wrap as soon as it is used. */
  size_t room = columns > 1 ? static_cast<size_t>(columns) - 1 : 0;
  const struct {
    bool bar;
    std::string text;
  } choices[] = {{true, counts + rate + remaining},
                 {true, counts + remaining},
                 {false, counts + remaining},
                 {false, counts}};
  for (const auto &choice : choices) {
    if (!choice.bar) {
      if (choice.text.size() <= room)
        return choice.text;
      continue;
    }
    size_t frame = choice.text.size() + 3; /* "[", "] " */
    if (frame + MIN_BAR_WIDTH > room)
      continue;
    size_t width = std::min(BAR_WIDTH, room - frame);
    size_t filled = total ? static_cast<size_t>(done * width / total) : 0;
    return "[" + std::string(filled, '=') + std::string(width - filled, ' ') + "] " +
           choice.text;
  }
  return counts.substr(0, room);
}

double Progress::elapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double Progress::speed(uint64_t framesDone) const {
  double elapsed = elapsedSeconds();
  return elapsed > 0 ? static_cast<double>(framesDone) / fps_ / elapsed : 0;
}

static int columnsOf(std::FILE *stream) {
  struct winsize size;
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  return USUAL_COLUMNS;
}

void Progress::drawBar(uint64_t done) {
  double rate = speed(done);
  std::string left = "--:--.---";
  if (rate > 0) {
    double seconds = static_cast<double>(total_ - done) / fps_ / rate;
    if (seconds < 1e7) /* a finite, sane figure: the conversion stays in range */
      left = formatClock(static_cast<uint64_t>(seconds * 1000));
  }
  std::string line =
      progressLine(done, total_, rate, left, columns_ ? columns_ : columnsOf(stream_));
  size_t length = line.size();
  if (length < shown_) /* covers what is left of a longer line */
    line.append(shown_ - length, ' ');
  shown_ = length;
  std::fprintf(stream_, "\r%s", line.c_str());
  std::fflush(stream_);
  barShown_ = true;
}

void Progress::update(uint64_t done) {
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
  shown_ = 0;
}
