#include "capture/capture_notes.h"

#include <algorithm>
#include <cstdio>

#include "audio/audio_format.h"
#include "capture/frame_timing.h"
#include "common/music_time.h"

/* A song may end this much (or 1 %) before the length it announces without
   a word: a length estimated from the file's size is off by about a frame. */
static const uint64_t EARLY_END_SLACK_MS = 100;

void note(Progress *progress, const std::string &text) {
  if (progress)
    progress->finish(); /* the bar goes on below the note */
  std::fprintf(stderr, "quavermoth-capture: %s\n", text.c_str());
}

void noteEarlyEnd(uint64_t decoded, int64_t announced) {
  if (announced < 0)
    return;
  uint64_t told = static_cast<uint64_t>(announced);
  uint64_t slack = std::max<uint64_t>(AUDIO_RATE * EARLY_END_SLACK_MS / 1000, told / 100);
  if (decoded + slack < told)
    note(nullptr, "lowrider.mp3 decodes to " + formatClock(clockMsAtSample(decoded)) +
                      ", though it announces " + formatClock(clockMsAtSample(told)) +
                      " (damaged or cut short?): the video ends where the music does");
}
