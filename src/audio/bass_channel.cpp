/* The calls on a stream: play, pause, seek, where it is, how long it is,
   and its data. Called from the main thread only. */
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "audio/audio_format.h"
#include "audio/bass.h"
#include "audio/bass_state.h"

static const DWORD FFT_BYTES = Spectrum::BINS * sizeof(float);
static const DWORD FAILED = static_cast<DWORD>(-1);
/* The high bits of a data length are flags; a plain byte count has none. */
static const DWORD DATA_FLAG_BITS = 0xe0000000u;
/* Decoded ahead before the device starts, so the first buffers are music, not
   underrun silence: as many as a seek makes ready. */
static const size_t PREROLL_FRAMES = Mp3Stream::READY_FRAMES;
static const std::chrono::milliseconds PREROLL_LIMIT(500);
/* Frames copied at a time between a decode stream and the caller's buffer,
   which need not be aligned for samples. */
static const size_t COPY_FRAMES = 4096;

static uint64_t now() { return SDL_GetPerformanceCounter(); }

/* Song frames heard on the device's stream: held while the device is. */
static uint64_t heardFrames(const PlaySnapshot &snapshot) {
  if (audio->state != PlayState::PLAYING)
    return audio->heldFrames;
  return audio->position->heardFrames(snapshot, now());
}

static bool playedToTheEnd(const PlaySnapshot &snapshot, uint64_t heard) {
  return snapshot.ended && heard >= snapshot.delivered;
}

/* Stops the device's callbacks; the position stays where it is heard now
   (or, already held, where it was held, and since when). */
static void holdDevice() {
  audio->device.setPaused(true);
  if (audio->state == PlayState::PLAYING) {
    audio->heldFrames = heardFrames(audio->feed.snapshot());
    audio->heldSince = now();
  }
}

/* Starts them again: the time spent held is taken out of the estimate, so it
   goes on from where it held. */
static void releaseDevice() {
  uint64_t heldFor = now() - audio->heldSince;
  audio->feed.shiftTime(heldFor);
  audio->position->shiftTime(heldFor);
  audio->device.setPaused(false);
  audio->state = PlayState::PLAYING;
}

static void prerollStream(Mp3Stream &stream) {
  auto giveUp = std::chrono::steady_clock::now() + PREROLL_LIMIT;
  while (stream.ring().size() < PREROLL_FRAMES && !stream.decodedAll() &&
         std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

/* Counting anew from song frame `first`, where the ring now begins. */
static void startCountingAt(uint64_t first, bool placed) {
  audio->feed.reset(first);
  audio->position->reset(first);
  audio->heldFrames = first;
  audio->placed = placed;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
  if (!isPlayStream(handle))
    return false;
  /* A new stream's ring already begins at the start: nothing to rewind. */
  bool untouched = audio->state == PlayState::STOPPED && !audio->placed &&
                   audio->feed.snapshot().delivered == 0;
  if (!restart || untouched) {
    if (audio->state == PlayState::PLAYING)
      return true;
    if (audio->state == PlayState::STOPPED)
      prerollStream(*audio->stream);
    releaseDevice(); /* on from where it stands */
    return true;
  }
  holdDevice();
  audio->state = PlayState::STOPPED;
  bool rewound = false;
  try {
    rewound = audio->stream->restart();
  } catch (const std::exception &) {
    return false; /* no decoder thread: stays stopped */
  }
  if (!rewound)
    return false; /* stays stopped rather than play on from the middle */
  startCountingAt(0, false);
  prerollStream(*audio->stream);
  releaseDevice();
  return true;
}

BOOL BASS_ChannelPause(DWORD handle) {
  if (!isPlayStream(handle) || audio->state != PlayState::PLAYING)
    return false;
  PlaySnapshot snapshot = audio->feed.snapshot();
  if (playedToTheEnd(snapshot, heardFrames(snapshot)))
    return false;
  holdDevice();
  audio->state = PlayState::PAUSED;
  return true;
}

/* Holds the device's fills, not its sound (see OutputDevice::lock). */
class FillsHeld {
public:
  FillsHeld() { audio->device.lock(); }
  ~FillsHeld() { audio->device.unlock(); }
  FillsHeld(const FillsHeld &) = delete;
  FillsHeld &operator=(const FillsHeld &) = delete;
};

/* No decoder thread any more: the stream stops where it is heard. */
static BOOL stopForGood() {
  holdDevice();
  audio->state = PlayState::STOPPED;
  return false;
}

/* The device plays the old place on while the new one is made ready, and the
   two are swapped between two of its buffers: no silence, no pause. */
static BOOL seekWhilePlaying(uint64_t frame) {
  int64_t reached = -1;
  try {
    reached = audio->stream->prepareSeek(frame);
  } catch (const std::exception &) {
    return stopForGood();
  }
  if (reached < 0)
    return false; /* nothing moved: plays on */
  try {
    FillsHeld held;
    startCountingAt(static_cast<uint64_t>(reached), true);
    audio->stream->commitSeek();
  } catch (const std::exception &) {
    return stopForGood();
  }
  return true;
}

static BOOL seekPlayStream(uint64_t frame) {
  PlayState before = audio->state;
  PlaySnapshot snapshot = audio->feed.snapshot();
  if (before == PlayState::PLAYING && !playedToTheEnd(snapshot, heardFrames(snapshot)))
    return seekWhilePlaying(frame);
  holdDevice();
  int64_t reached = -1;
  try {
    reached = audio->stream->seek(frame);
  } catch (const std::exception &) {
    audio->state = PlayState::STOPPED; /* no decoder thread */
    return false;
  }
  if (reached < 0) {
    if (before == PlayState::PLAYING)
      releaseDevice(); /* nothing moved: on as it was */
    return false;
  }
  startCountingAt(static_cast<uint64_t>(reached), true);
  if (before == PlayState::PLAYING)
    audio->state = PlayState::STOPPED; /* it had ended: it stays stopped */
  return true;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
  if (mode != BASS_POS_BYTE)
    return false;
  uint64_t frame = pos / FRAME_BYTES;
  if (isDecodeStream(handle)) {
    try {
      return audio->decoding->seek(frame);
    } catch (const std::exception &) {
      return false;
    }
  }
  return isPlayStream(handle) ? seekPlayStream(frame) : false;
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
  if (mode != BASS_POS_BYTE)
    return 0;
  if (isDecodeStream(handle))
    return audio->decoding->position() * FRAME_BYTES;
  if (!isPlayStream(handle))
    return 0;
  return heardFrames(audio->feed.snapshot()) * FRAME_BYTES;
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
  int64_t frames = -1;
  if (mode == BASS_POS_BYTE && isDecodeStream(handle))
    frames = audio->decoding->length();
  else if (mode == BASS_POS_BYTE && isPlayStream(handle))
    frames = audio->stream->length();
  return frames >= 0 ? static_cast<QWORD>(frames) * FRAME_BYTES : static_cast<QWORD>(-1);
}

DWORD BASS_ChannelIsActive(DWORD handle) {
  if (isDecodeStream(handle)) {
    try {
      return audio->decoding->atEnd() ? BASS_ACTIVE_STOPPED : BASS_ACTIVE_PLAYING;
    } catch (const std::exception &) {
      return BASS_ACTIVE_STOPPED;
    }
  }
  if (!isPlayStream(handle) || audio->state == PlayState::STOPPED)
    return BASS_ACTIVE_STOPPED;
  if (audio->state == PlayState::PAUSED)
    return BASS_ACTIVE_PAUSED;
  PlaySnapshot snapshot = audio->feed.snapshot();
  return playedToTheEnd(snapshot, heardFrames(snapshot)) ? BASS_ACTIVE_STOPPED
                                                         : BASS_ACTIVE_PLAYING;
}

static void silence(float *magnitudes) {
  for (int k = 0; k < Spectrum::BINS; k++)
    magnitudes[k] = 0.0f;
}

/* The window is centred on what is heard now (for a decode stream: on the
   next frame to be read). */
static int64_t windowStart(uint64_t heard) {
  return static_cast<int64_t>(heard) - Spectrum::SIZE / 2;
}

static DWORD decodeSpectrum(float *magnitudes) {
  DecodeStream &stream = *audio->decoding;
  if (stream.atEnd()) {
    silence(magnitudes);
    return FFT_BYTES;
  }
  stream.readMono(windowStart(stream.position()), Spectrum::SIZE, audio->window);
  audio->spectrum.compute(audio->window, magnitudes);
  return FFT_BYTES;
}

static DWORD playSpectrum(float *magnitudes) {
  PlaySnapshot snapshot = audio->feed.snapshot();
  uint64_t heard = heardFrames(snapshot);
  /* Nothing played yet, or all of it heard (or moved to the end): silence. */
  bool nothingYet = !audio->placed && snapshot.delivered == 0;
  bool atTheEnd =
      playedToTheEnd(snapshot, heard) ||
      (audio->placed && static_cast<int64_t>(heard) >= audio->stream->length());
  if (nothingYet || atTheEnd) {
    silence(magnitudes);
    return FFT_BYTES;
  }
  audio->stream->readMono(windowStart(heard), Spectrum::SIZE, audio->window);
  audio->spectrum.compute(audio->window, magnitudes);
  return FFT_BYTES;
}

/* Whole frames of a decode stream into a buffer of any alignment. */
static DWORD readDecoded(void *buffer, DWORD length) {
  DecodeStream &stream = *audio->decoding;
  if (stream.atEnd())
    return FAILED;
  unsigned char *to = static_cast<unsigned char *>(buffer);
  size_t wanted = length / FRAME_BYTES, done = 0;
  int16_t chunk[COPY_FRAMES * AUDIO_CHANNELS];
  while (done < wanted) {
    size_t n = stream.read(chunk, std::min(COPY_FRAMES, wanted - done));
    if (n == 0)
      break;
    std::memcpy(to + done * FRAME_BYTES, chunk, n * FRAME_BYTES);
    done += n;
  }
  return static_cast<DWORD>(done * FRAME_BYTES);
}

DWORD BASS_ChannelGetData(DWORD handle, void *buffer, DWORD length) {
  if (!buffer)
    return FAILED;
  if (length == BASS_DATA_FFT512) {
    float *magnitudes = static_cast<float *>(buffer);
    try {
      if (isDecodeStream(handle))
        return decodeSpectrum(magnitudes);
      if (isPlayStream(handle))
        return playSpectrum(magnitudes);
    } catch (const std::exception &) {
    }
    silence(magnitudes); /* the buffer is filled even when the call fails */
    return FAILED;
  }
  if ((length & DATA_FLAG_BITS) != 0 || !isDecodeStream(handle))
    return FAILED;
  try {
    return readDecoded(buffer, length);
  } catch (const std::exception &) {
    return FAILED;
  }
}
