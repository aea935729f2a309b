#include "audio/play_position.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_format.h"

/* Long against callback jitter (a few ms), short against a song. */
static const double SMOOTHING_SECONDS = 0.2;
/* A deviation this large is a real jump (a stall, a restart): taken at once. */
static const double SNAP_FRAMES = 0.15 * AUDIO_RATE;

/* A counter that claims no frequency would make every figure below NaN. */
static double usableFrequency(uint64_t ticksPerSecond) {
  return ticksPerSecond > 0 ? static_cast<double>(ticksPerSecond) : 1e9;
}

PlayPosition::PlayPosition(uint64_t ticksPerSecond, int marginFrames)
    : framesPerTick_(AUDIO_RATE / usableFrequency(ticksPerSecond)),
      smoothingTicks_(SMOOTHING_SECONDS * usableFrequency(ticksPerSecond)),
      marginFrames_(marginFrames) {}

void PlayPosition::reset(uint64_t first) {
  started_ = false;
  heard_ = static_cast<double>(first);
  line_ = heard_;
  lastNow_ = 0;
}

uint64_t PlayPosition::heardFrames(const PlaySnapshot &snapshot, uint64_t now) {
  if (snapshot.ticks == 0) /* no buffer delivered since reset */
    return static_cast<uint64_t>(heard_);
  double delivered = static_cast<double>(snapshot.delivered);
  double since = now > snapshot.ticks && snapshot.advancing
                     ? static_cast<double>(now - snapshot.ticks)
                     : 0.0;
  double raw = delivered - static_cast<double>(snapshot.latency) + since * framesPerTick_;
  /* Past the end and a buffer on, the last frame has been heard: exactly. */
  if (snapshot.ended && raw >= delivered) {
    heard_ = line_ = delivered;
    started_ = true;
    lastNow_ = now;
    return snapshot.delivered;
  }
  /* Aimed a little short of the frames delivered, so that a callback that
     comes late does not stop the clock against that cap. Not clamped at 0:
     the line through the callbacks starts before the first frame. */
  double target = std::min(raw, delivered) - marginFrames_;

  if (!started_) {
    line_ = target;
  } else {
    double elapsed = now > lastNow_ ? static_cast<double>(now - lastNow_) : 0.0;
    double predicted = line_ + elapsed * framesPerTick_;
    double error = target - predicted;
    line_ = std::fabs(error) <= SNAP_FRAMES
                ? predicted + error * std::min(1.0, elapsed / smoothingTicks_)
                : target;
  }
  /* Monotonic first, then capped: the cap only grows, so both hold. */
  heard_ = std::min(std::max(line_, heard_), delivered);
  started_ = true;
  lastNow_ = now;
  /* heard_ lies in [0, delivered], so the conversion is in range; checked
     all the same, as a NaN would pass the clamps above. */
  if (!(heard_ >= 0.0 && heard_ <= delivered))
    heard_ = 0.0;
  return static_cast<uint64_t>(heard_);
}
