#include "audio/server_timing.h"

#include <algorithm>

#include "audio/audio_format.h"

/* Beyond this a figure is nonsense (a stale report, a clock step), and is
   held here so that no arithmetic below can overflow. */
static const int64_t MAX_USEC = 10 * 1000000;

static int64_t usecToFrames(int64_t usec) {
  return std::clamp<int64_t>(usec, 0, MAX_USEC) * AUDIO_RATE / 1000000;
}

static int64_t sensibleFrames(int64_t frames) {
  return std::clamp<int64_t>(frames, 0, usecToFrames(MAX_USEC));
}

FillTiming pulseFillTiming(const PulseFigures &figures, int64_t writtenFrames,
                           int count) {
  FillTiming timing;
  int64_t newest = writtenFrames + count;
  if (!figures.known) { /* nothing known to be heard yet */
    timing.latencyFrames = newest;
    timing.advancing = false;
    return timing;
  }
  int64_t sink = usecToFrames(figures.sinkUsec);
  int64_t age = usecToFrames(figures.ageUsec);
  /* Playing, the stream has moved on since; held, the sink has still played
     what it had taken, but no more. */
  int64_t moved = figures.playing ? age : std::min(age, sink);
  int64_t heard = figures.readBytes / FRAME_BYTES - sink + moved;
  timing.latencyFrames = newest - std::min(heard, writtenFrames);
  timing.advancing = figures.playing;
  return timing;
}

FillTiming pipewireFillTiming(const PipeWireFigures &figures, int count) {
  FillTiming timing;
  int64_t ahead = count + sensibleFrames(figures.queuedFrames) +
                  sensibleFrames(figures.bufferedFrames);
  if (!figures.known || figures.rateNum <= 0 || figures.rateDenom <= 0) {
    timing.latencyFrames = ahead;
    timing.advancing = false;
    return timing;
  }
  /* In the graph's unit, then ours; in doubles, as the unit may be anything. */
  double delayUsec = static_cast<double>(figures.delay) * 1e6 *
                     static_cast<double>(figures.rateNum) /
                     static_cast<double>(figures.rateDenom);
  int64_t delay =
      usecToFrames(static_cast<int64_t>(std::clamp<double>(delayUsec, 0, MAX_USEC)));
  int64_t since = usecToFrames(figures.ageNs / 1000);
  timing.latencyFrames = ahead + delay - since;
  return timing;
}
