/* The MP3 stream from arbitrary bytes: open, play to the end and restart,
   reading the heard position and the spectrum after every buffer. The
   device's callback work (PlaybackFeed::fill) is called here in a loop, so
   nothing waits for real time; the decoder runs on its own thread as in the
   player. */
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <thread>

#include "audio/mp3_stream.h"
#include "audio/play_position.h"
#include "audio/playback_feed.h"
#include "audio/spectrum.h"
#include "fuzz_util.h"

namespace {

const int BUFFER_FRAMES = 1024;
/* Far more buffers than 64 kB of any MP3 can fill (about 3 hours of audio). */
const int MAX_BUFFERS = 500000;

struct Player {
  explicit Player(Mp3Stream &stream)
      : stream(stream), position(SDL_GetPerformanceFrequency(), BUFFER_FRAMES) {
    feed.attach(&stream);
  }

  /* One device buffer, then the queries the frame loop makes. */
  bool playBuffer() {
    PlaybackFeed::fill(&feed, buffer, BUFFER_FRAMES);
    PlaySnapshot s = feed.snapshot();
    uint64_t heard = position.heardFrames(s, SDL_GetPerformanceCounter());
    FUZZ_CHECK(heard >= lastHeard && heard <= s.delivered);
    lastHeard = heard;
    int64_t first = static_cast<int64_t>(heard) - Spectrum::SIZE / 2;
    stream.readMono(first, Spectrum::SIZE, window);
    spectrum.compute(window, magnitudes);
    /* Samples lie in [-1, 1): no bin can exceed twice full scale. */
    for (float m : magnitudes)
      FUZZ_CHECK(std::isfinite(m) && m >= 0.0f && m <= 2.01f);
    return s.ended;
  }

  void rewind() {
    feed.reset();
    position.reset();
    lastHeard = 0;
  }

  Mp3Stream &stream;
  PlaybackFeed feed;
  PlayPosition position;
  Spectrum spectrum;
  int16_t buffer[BUFFER_FRAMES * 2];
  float window[Spectrum::SIZE];
  float magnitudes[Spectrum::BINS];
  uint64_t lastHeard = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz::inputFile(data, size, ".mp3");
  Mp3Stream stream;
  if (!stream.open(path.c_str()))
    return 0;
  Player player(stream);
  bool ended = false;
  for (int i = 0; i < MAX_BUFFERS && !ended; i++) {
    ended = player.playBuffer();
    if (stream.ring().size() == 0 && !stream.decodedAll())
      std::this_thread::yield(); /* an underrun: let the decoder catch up */
  }
  FUZZ_CHECK(ended);
  /* As BASS_ChannelPlay with restart: the consumer is not reading now. */
  stream.restart();
  player.rewind();
  for (int i = 0; i < 4; i++)
    player.playBuffer();
  return 0;
}
