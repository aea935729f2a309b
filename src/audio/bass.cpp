/* The audio calls that set the library up, make its streams and release
   it. Called from the main thread only. */
#include "audio/bass.h"

#include <SDL.h>

#include <exception>

#include "audio/audio_format.h"
#include "audio/bass_probe.h"
#include "audio/bass_state.h"

/* Behind a plain pointer, released only by BASS_Free: the process may end
   through exit() while music plays, and no destructor may then run under the
   audio threads. */
AudioState *audio = nullptr;
static DWORD lastHandle = 0;

static HSTREAM newHandle() {
  if (++lastHandle == 0)
    lastHandle = 1;
  return lastHandle;
}

/* These calls are made from code that expects no exceptions: a thread or a
   buffer that cannot be had makes the call fail instead. */
BOOL BASS_Init(int device, DWORD freq, DWORD, void *, const void *) {
  if (audio || (device != -1 && device != 0) || freq != AUDIO_RATE)
    return false;
  /* First use on this thread, before any audio thread reads the counter. */
  uint64_t ticksPerSecond = SDL_GetPerformanceFrequency();
  try {
    audio = new AudioState(ticksPerSecond);
    if (device == -1) {
      audio->device.open(&PlaybackFeed::fill, &audio->feed);
      audio->hasDevice = true;
    }
    audio->position.reset(new PlayPosition(ticksPerSecond, audio->device.marginFrames()));
  } catch (const std::exception &) {
    BASS_Free();
    return false;
  }
  return true;
}

static HSTREAM createDecodeStream(const char *file) {
  std::unique_ptr<DecodeStream> stream;
  try {
    stream.reset(new DecodeStream);
    if (!stream->open(file))
      return 0; /* the old one, if any, stays */
  } catch (const std::exception &) {
    return 0;
  }
  audio->decoding.swap(stream);
  audio->decodeHandle = newHandle();
  return audio->decodeHandle;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void *file, QWORD offset, QWORD length,
                              DWORD flags) {
  if (!audio || mem || !file || offset != 0 || length != 0)
    return 0;
  if (flags & BASS_STREAM_DECODE)
    return createDecodeStream(static_cast<const char *>(file));
  if (!audio->hasDevice)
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
  audio->state = PlayState::STOPPED;
  audio->placed = false;
  audio->heldFrames = 0;
  audio->position->reset();
  audio->handle = newHandle();
  return audio->handle;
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
  probe->latencyFrames = snapshot.latency;
  probe->bufferFrames = audio->hasDevice ? audio->device.bufferFrames() : 0;
  probe->standIn = audio->device.isStandIn();
  probe->output = audio->hasDevice ? audio->device.name() : "";
  return true;
}

static void takeSnapshot(void *snapshot) {
  *static_cast<PlaySnapshot *>(snapshot) = audio->feed.snapshot();
}

bool bassServerHeard(int64_t *frames) {
  if (!audio || !audio->hasDevice || !frames)
    return false;
  /* The frames counted as the server's word is taken, no buffer between. */
  PlaySnapshot snapshot;
  FillTiming timing;
  if (!audio->device.timingNow(&timing, &takeSnapshot, &snapshot))
    return false;
  *frames = static_cast<int64_t>(snapshot.delivered) - timing.latencyFrames;
  return true;
}
