#include "capture/capture_session.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "audio/audio_format.h"
#include "audio/bass.h"
#include "capture/bar_times.h"
#include "capture/capture_exits.h"
#include "capture/capture_notes.h"
#include "capture/frame_pipeline.h"
#include "capture/frame_timing.h"
#include "capture/offscreen_target.h"
#include "capture/progress.h"
#include "capture/song_watch.h"
#include "common/globals.h"
#include "scene/renderer.h"
#include "script/guarded_app.h"
#include "script/register_classes.h"
#include "script/renderer_notes.h"
#include "slb/critical_error.h"
#include "video/video_writer.h"

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;

/* Drawn at the player's window size, then scaled to the output's. */
static const int DRAW_WIDTH = WINDOW_WIDTH, DRAW_HEIGHT = WINDOW_HEIGHT;
static const uint64_t SPECTRUM_LEAD = 256; /* half the spectrum's window */
/* A seek there stops at the song's end. */
static const QWORD SONG_END = static_cast<QWORD>(-1);
static const int LOADING_SIZE = 16; /* of the target the script loads on */
/* The encoders' output depends on their thread count: a fixed one keeps the
   file the same on every machine and with any number of drawing workers.
   Four keep x264 ahead of eight cores' drawing. */
static const int ENCODER_THREADS = 4;

static int fail(int status, const std::string &text) {
  std::fprintf(stderr, "quavermoth-capture: %s\n", text.c_str());
  return status;
}

/* Reads exactly `samples` samples on, silence past the song's end. */
static void readSamples(std::vector<int16_t> &buffer, uint64_t samples) {
  buffer.assign(static_cast<size_t>(samples) * 2, 0);
  DWORD want = static_cast<DWORD>(samples * FRAME_BYTES), got = 0;
  char *bytes = reinterpret_cast<char *>(buffer.data());
  while (got < want) {
    DWORD n = BASS_ChannelGetData(musicStream, bytes + got, want - got);
    if (n == static_cast<DWORD>(-1) || n == 0)
      break;
    got += n;
  }
}

static std::string megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

/* The run given up mid-way: nothing is left at OUT. */
static int abandon(CaptureState &s, Progress &progress, int status,
                   const std::string &text) {
  progress.finish();
  s.pipeline.stop();
  s.writer.cancel();
  return fail(status, text);
}

/* The progress shown follows the frames drawn, one by one. */
static void showDrawn(Progress &progress, uint64_t &shown, uint64_t drawn) {
  while (shown < drawn)
    progress.update(++shown);
}

/* The player's report and status (129), the capture's word after them. */
[[noreturn]] static void failCritically(const SLB::CallFailure &failure) {
  SLB::criticalError(failure.line, failure.text.data(), failure.text.size());
}

/* The player's frame, its draws recorded; false when a signal stopped the
   script in it. */
static bool frameOfShow(GuardedApp &app) {
  SLB::CallFailure failure;
  if (app.stepFrame(failure))
    return true;
  if (!captureStopSignal())
    failCritically(failure);
  return false;
}

/* The frames, after the script's top level, with the song open. */
static int captureFrames(CaptureState &s, GuardedApp &app, const CaptureArgs &args,
                         uint64_t songSamples, const SongWatch &song) {
  uint32_t toMs = args.hasTo ? args.toMs : 0;
  uint64_t songMs = clockMsAtSample(songSamples);
  if (frameSample(args.fromMs, args.fps, 0) >= songSamples)
    return fail(CAPTURE_BAD_ARGUMENT, "--from " + formatClock(args.fromMs) +
                                          " is not before the end of the song (" +
                                          formatClock(songMs) + ")");
  uint64_t frames = framesBeforeSample(args.fromMs, args.fps, songSamples);
  if (args.hasTo) {
    uint64_t wanted = framesBeforeMs(args.fromMs, args.fps, toMs);
    if (wanted > frames)
      std::fprintf(stderr,
                   "quavermoth-capture: --to %s is past the end of the song; "
                   "stopping at %s\n",
                   formatClock(toMs).c_str(), formatClock(songMs).c_str());
    else
      frames = wanted;
  }
  if (!args.hasTo || frames < framesBeforeMs(args.fromMs, args.fps, toMs))
    noteEarlyEnd(songSamples, song.announcedSamples()); /* the span ends with it */
  /* Half a spectrum window early, read up to the start: the first frames'
     spectra see the samples before it, as when the song had played there. */
  uint64_t first = frameSample(args.fromMs, args.fps, 0);
  uint64_t lead = first < SPECTRUM_LEAD ? first : SPECTRUM_LEAD;
  BASS_ChannelSetPosition(musicStream, (first - lead) * FRAME_BYTES, BASS_POS_BYTE);
  std::vector<int16_t> samples;
  readSamples(samples, lead);
  if (BASS_ChannelGetPosition(musicStream, BASS_POS_BYTE) != first * FRAME_BYTES)
    return fail(CAPTURE_FAILED,
                "lowrider.mp3: cannot seek to " + formatClock(args.fromMs));

  Progress progress(frames, args.fps, isatty(STDERR_FILENO));
  uint64_t shown = 0;
  /* No more workers than frames: each costs a drawing target to start. */
  int workers =
      static_cast<int>(std::min<uint64_t>(drawingWorkers(), frames ? frames : 1));
  if (!s.pipeline.start(workers, DRAW_WIDTH, DRAW_HEIGHT,
                        args.encode ? &s.writer : nullptr))
    return abandon(s, progress, CAPTURE_FAILED, s.pipeline.error());
  std::string scriptEnded; /* the note, when the script ended the show */
  Renderer *renderer = currentRenderer;
  s.drawing = true;
  uint64_t k = 0;
  for (; k < frames; k++) {
    s.frame = k;
    if (int signal = captureStopSignal())
      return abandon(s, progress, signalStatus(signal), captureInterrupted(s, signal));
    if (!s.pipeline.beginFrame(k))
      return abandon(s, progress, CAPTURE_FAILED, s.pipeline.error());
    if (!frameOfShow(app))
      return abandon(s, progress, signalStatus(captureStopSignal()),
                     captureInterrupted(s, captureStopSignal()));
    SDL_RenderFlush(sdlRenderer); /* the clear it made there */
    if (app.exitRequested()) {
      /* os.exit(0) ends the show, as in the player: the video ends before
         this frame. Another status, or no frame at all, is a failure. */
      if (app.exitStatus() != 0 || k == 0)
        return abandon(s, progress, CAPTURE_FAILED, captureEndedByScript(s));
      s.pipeline.dropFrame();
      scriptEnded =
          "the script ended the show " + captureWhere(s) + ": the video ends there";
      break;
    }
    if (renderer && !currentRenderer)
      note(&progress, RENDERER_GONE_NOTE);
    renderer = currentRenderer;
    uint64_t next = frameSample(args.fromMs, args.fps, k + 1);
    readSamples(s.pipeline.samples(), next - frameSample(args.fromMs, args.fps, k));
    if (song.changed())
      return abandon(s, progress, CAPTURE_FAILED,
                     "lowrider.mp3 changed on disk " + captureWhere(s) +
                         "; nothing was written to " + s.out);
    if (!s.pipeline.endFrame())
      return abandon(s, progress, CAPTURE_FAILED, s.pipeline.error());
    showDrawn(progress, shown, s.pipeline.framesDrawn());
  }
  frames = k;
  if (!s.pipeline.finish())
    return abandon(s, progress, CAPTURE_FAILED, s.pipeline.error());
  showDrawn(progress, shown, frames);
  if (int signal = captureStopSignal()) /* during the last frame */
    return abandon(s, progress, signalStatus(signal), captureInterrupted(s, signal));
  s.drawing = false;
  progress.finish();
  if (args.encode && !s.writer.finish())
    return fail(CAPTURE_FAILED, s.writer.error());
  if (!scriptEnded.empty())
    note(nullptr, scriptEnded);
  uint64_t spanMs = frames * 1000 / static_cast<uint64_t>(args.fps);
  std::string what =
      args.encode ? "wrote " + s.out : std::string("drew, encoding nothing");
  std::fprintf(
      stderr,
      "quavermoth-capture: %s: %s (%llu frames at %d fps), %s in %s (%.2fx real "
      "time)\n",
      what.c_str(), formatClock(spanMs).c_str(), static_cast<unsigned long long>(frames),
      args.fps, megabytes(args.encode ? s.writer.size() : 0).c_str(),
      formatClock(static_cast<uint64_t>(progress.elapsedSeconds() * 1000)).c_str(),
      progress.speed(frames));
  return CAPTURE_OK;
}

/* After the target exists: the script, the song, the frames. */
static int runShow(CaptureState &s, const CaptureArgs &given) {
  registerClasses();
  int status;
  {
    GuardedApp app; /* interruptible: a signal stops the script's work at once */
    SLB::CallFailure failure; /* before the song is opened, as the player does */
    if (!app.run("skript.lua", failure) && !captureStopSignal())
      failCritically(failure);
    int signal = captureStopSignal();
    if (app.exitRequested() || signal) {
      s.writer.cancel();
      s.done = true;
      app.closeState();
      return signal ? fail(signalStatus(signal), captureInterrupted(s, signal))
                    : fail(CAPTURE_FAILED, captureEndedByScript(s));
    }
    /* Bar positions count in the show's tempo, known now. */
    CaptureArgs args = given;
    std::string timesError;
    if (!resolveBarTimes(app.getState(), args, timesError)) {
      s.writer.cancel();
      s.done = true;
      app.closeState();
      return fail(CAPTURE_BAD_ARGUMENT, timesError);
    }
    s.fromMs = args.fromMs;
    if (!currentRenderer) /* the frames are all black, and still written */
      note(nullptr, NO_RENDERER_NOTE);
    BASS_Init(0, AUDIO_RATE, 0, nullptr, nullptr);
    musicStream = BASS_StreamCreateFile(false, "lowrider.mp3", 0, 0, BASS_STREAM_DECODE);
    SongWatch song;
    /* The length the player would play: read to the end, since a damaged
       stretch can stop the decoding before the length a scan of its frames
       finds, or the decoding can pass what stops the scan. */
    BASS_ChannelSetPosition(musicStream, SONG_END, BASS_POS_BYTE);
    QWORD length = BASS_ChannelGetLength(musicStream, BASS_POS_BYTE);
    if (!musicStream || length == static_cast<QWORD>(-1)) {
      s.writer.cancel();
      status = fail(CAPTURE_FAILED, "lowrider.mp3: cannot be decoded");
    } else if (!song.open("lowrider.mp3")) {
      s.writer.cancel();
      status = fail(CAPTURE_FAILED, std::string("lowrider.mp3: ") + std::strerror(errno));
    } else {
      status = captureFrames(s, app, args, length / FRAME_BYTES, song);
    }
    s.writer.cancel(); /* a no-op once finished */
    s.done = true;
    BASS_Free();
  } /* closing the script state releases sprites while the target exists */
  musicStream = 0;
  return status;
}

int runCapture(const CaptureArgs &args) {
  std::error_code ec;
  /* OUT is named from where we were started, the show's files from FOLDER. */
  std::string out = args.out;
  if (!fs::path(out).is_absolute())
    out = (fs::current_path(ec) / out).string();
  if (chdir(args.folder.c_str()) != 0)
    return fail(CAPTURE_FAILED, args.folder + ": " + std::strerror(errno));
  for (const char *name : {"skript.lua", "lowrider.mp3"})
    if (access(name, R_OK) != 0)
      return fail(CAPTURE_FAILED, std::string("no readable ") + name + " in " +
                                      args.folder + " (" + std::strerror(errno) + ")");
  av_log_set_level(AV_LOG_ERROR); /* our messages say what failed */
  static CaptureState s;          /* outlives every exit path */
  s.out = args.out;
  s.fromMs = args.fromMs;
  s.fps = args.fps;
  VideoSettings video;
  video.drawWidth = DRAW_WIDTH;
  video.drawHeight = DRAW_HEIGHT;
  video.width = args.width;
  video.height = args.height;
  video.fps = args.fps;
  video.quality = args.quality;
  video.producers = drawingWorkers();
  video.threads = ENCODER_THREADS;
  bool opened = !args.encode || s.writer.open(out, video, args.out);
  for (const std::string &name : s.writer.leftovers())
    note(nullptr, "removed " + name + " beside " + args.out +
                      ", left by a capture that is no longer running");
  if (!opened)
    return fail(CAPTURE_FAILED, s.writer.error());
  watchCaptureExits(&s);

  currentRenderer = nullptr;
  std::cout << "GO!";
  int status;
  /* The script's own target: its images are loaded there, as in the player,
     and it is never read, so it can be small; the frames are drawn on the
     workers' targets. */
  OffscreenTarget target;
  if (!startOffscreenVideo() || !target.open(LOADING_SIZE, LOADING_SIZE)) {
    s.writer.cancel();
    status = fail(CAPTURE_FAILED,
                  std::string("cannot make the drawing target: ") + SDL_GetError());
  } else {
    sdlRenderer = target.renderer();
    status = runShow(s, args);
  }
  s.done = true;
  s.pipeline.stop();
  sdlRenderer = nullptr;
  target.close();
  SDL_Quit();
  std::cout.flush();
  return status;
}
