/* The audio calls the player makes, wired to the decoder, the device, the
   position estimate and the spectrum. Called from the main thread only. */
#include "audio/bass.h"

#include <SDL.h>

#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include "audio/audio_format.h"
#include "audio/bass_probe.h"
#include "audio/mp3_stream.h"
#include "audio/output_device.h"
#include "audio/play_position.h"
#include "audio/playback_feed.h"
#include "audio/spectrum.h"

static const DWORD FFT_BYTES = Spectrum::BINS * sizeof(float);
/* Decoded ahead before the device starts, so the first buffers are music, not
   underrun silence. */
static const size_t PREROLL_FRAMES = 8192;
static const std::chrono::milliseconds PREROLL_LIMIT(500);

namespace {

/* Declared so that the device goes first when destroyed: its callback uses
   the feed and, through it, the stream. */
struct AudioState {
  explicit AudioState(uint64_t ticksPerSecond) : ticksPerSecond(ticksPerSecond) {}

  uint64_t ticksPerSecond;
  std::unique_ptr<Mp3Stream> stream;
  HSTREAM handle = 0; /* of stream, or 0 */
  bool playing = false;
  PlaybackFeed feed;
  std::unique_ptr<PlayPosition> position;
  Spectrum spectrum;
  float window[Spectrum::SIZE];
  OutputDevice device;
};

} // namespace

/* Behind a plain pointer, released only by BASS_Free: the process may end
   through exit() while music plays, and no destructor may then run under the
   audio threads. */
static AudioState *audio = nullptr;
static DWORD lastHandle = 0;

static bool isCurrent(DWORD handle) {
  return audio && handle != 0 && handle == audio->handle;
}

/* These calls are made from code that expects no exceptions: a thread or a
   buffer that cannot be had makes the call fail instead. */
BOOL BASS_Init(int device, DWORD freq, DWORD, void *, const void *) {
  if (audio || device != -1 || freq != AUDIO_RATE)
    return false;
  /* First use on this thread, before any audio thread reads the counter. */
  uint64_t ticksPerSecond = SDL_GetPerformanceFrequency();
  try {
    audio = new AudioState(ticksPerSecond);
    audio->device.open(&PlaybackFeed::fill, &audio->feed);
    audio->position.reset(new PlayPosition(ticksPerSecond, audio->device.bufferFrames()));
  } catch (const std::exception &) {
    BASS_Free();
    return false;
  }
  return true;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void *file, QWORD offset, QWORD length,
                              DWORD) {
  if (!audio || mem || !file || offset != 0 || length != 0)
    return 0;
  std::unique_ptr<Mp3Stream> stream;
  try {
    stream.reset(new Mp3Stream);
    if (!stream->open(static_cast<const char *>(file)))
      return 0; /* the old stream, if any, plays on */
  } catch (const std::exception &) {
    return 0;
  }
  audio->device.setPaused(true);
  audio->feed.attach(stream.get());
  audio->stream.swap(stream); /* the old one is joined and freed below */
  audio->playing = false;
  audio->position->reset();
  if (++lastHandle == 0)
    lastHandle = 1;
  audio->handle = lastHandle;
  return audio->handle;
}

static void prerollStream(Mp3Stream &stream) {
  auto giveUp = std::chrono::steady_clock::now() + PREROLL_LIMIT;
  while (stream.ring().size() < PREROLL_FRAMES && !stream.decodedAll() &&
         std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
  if (!isCurrent(handle))
    return false;
  if (audio->playing && !restart)
    return true;
  if (audio->playing || audio->feed.snapshot().delivered > 0) {
    audio->device.setPaused(true);
    audio->playing = false;
    bool rewound = false;
    try {
      rewound = audio->stream->restart();
    } catch (const std::exception &) {
      return false; /* no decoder thread: stays stopped */
    }
    audio->feed.reset();
    audio->position->reset();
    if (!rewound)
      return false; /* stays stopped rather than play on from the middle */
  }
  prerollStream(*audio->stream);
  audio->playing = true;
  audio->device.setPaused(false);
  return true;
}

static uint64_t heardFrames(const PlaySnapshot &snapshot) {
  return audio->position->heardFrames(snapshot, SDL_GetPerformanceCounter());
}

DWORD BASS_ChannelGetData(DWORD handle, void *buffer, DWORD length) {
  if (!buffer || length != BASS_DATA_FFT512)
    return static_cast<DWORD>(-1);
  float *magnitudes = static_cast<float *>(buffer);
  PlaySnapshot snapshot;
  if (isCurrent(handle))
    snapshot = audio->feed.snapshot();
  uint64_t heard = snapshot.delivered > 0 ? heardFrames(snapshot) : 0;
  /* Nothing played yet, or all of it heard: silence. */
  if (snapshot.delivered == 0 || (snapshot.ended && heard >= snapshot.delivered)) {
    for (int k = 0; k < Spectrum::BINS; k++)
      magnitudes[k] = 0.0f;
    return isCurrent(handle) ? FFT_BYTES : static_cast<DWORD>(-1);
  }
  /* The window is centred on what is heard now. */
  int64_t first = static_cast<int64_t>(heard) - Spectrum::SIZE / 2;
  audio->feed.history().readMono(first, Spectrum::SIZE, snapshot.delivered,
                                 audio->window);
  audio->spectrum.compute(audio->window, magnitudes);
  return FFT_BYTES;
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
  if (!isCurrent(handle) || mode != BASS_POS_BYTE)
    return 0;
  return heardFrames(audio->feed.snapshot()) * FRAME_BYTES;
}

BOOL BASS_Free(void) {
  if (!audio)
    return false;
  audio->device.close(); /* no callback runs after this */
  audio->stream.reset();
  delete audio;
  audio = nullptr;
  return true;
}

bool bassProbe(BassProbe *probe) {
  if (!audio || !probe)
    return false;
  PlaySnapshot snapshot = audio->feed.snapshot();
  probe->deliveredFrames = snapshot.delivered;
  probe->ended = snapshot.ended;
  probe->bufferFrames = audio->device.bufferFrames();
  probe->standIn = audio->device.isStandIn();
  return true;
}
