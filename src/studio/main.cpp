/* quavermoth-studio: plays a show as the player does, reloads it on every
   save without stopping the music, and lets the music be paused, moved and
   looped from the keyboard. */
#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "audio/audio_format.h"
#include "audio/bass.h"
#include "common/globals.h"
#include "common/music_clock.h"
#include "common/music_time.h"
#include "common/shell.h"
#include "scene/renderer.h"
#include "script/register_classes.h"
#include "studio/arguments.h"
#include "studio/file_watch.h"
#include "studio/live_show.h"
#include "studio/overlay.h"
#include "studio/status_text.h"
#include "studio/transport.h"

namespace {

struct Studio {
  LiveShow show;
  Transport transport;
  FileWatch watch;
  Overlay overlay;
  FpsLine fps;
  bool overlayShown = true;
  bool fullscreen = false;
  bool reloadAsked = false;
  bool running = true;
};

void reloadShow(Studio &s) {
  uint32_t started = SDL_GetTicks();
  bool ok = s.show.reload();
  uint32_t took = SDL_GetTicks() - started;
  if (ok)
    std::printf("reloaded skript.lua in %u ms\n", took);
  else
    std::printf("reload of skript.lua failed after %u ms: the last good script goes on\n",
                took);
  std::fflush(stdout);
  s.watch.markSeen();
  s.watch.setFiles(s.show.watchedFiles());
}

void toggleFullscreen(Studio &s) {
  s.fullscreen = !s.fullscreen;
  SDL_SetWindowFullscreen(sdlWindow, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void handleKey(Studio &s, const SDL_KeyboardEvent &key) {
  bool first = !key.repeat; /* toggles ignore a held key; moves repeat */
  switch (key.keysym.sym) {
  case SDLK_SPACE:
    if (first)
      s.transport.togglePause();
    break;
  case SDLK_LEFT:
    s.transport.seekBy(-static_cast<int64_t>(BAR_MS));
    break;
  case SDLK_RIGHT:
    s.transport.seekBy(BAR_MS);
    break;
  case SDLK_PAGEUP:
    s.transport.seekBy(-static_cast<int64_t>(SECTION_MS));
    break;
  case SDLK_PAGEDOWN:
    s.transport.seekBy(SECTION_MS);
    break;
  case SDLK_HOME:
    s.transport.seekTo(0);
    break;
  case SDLK_l:
    if (first)
      s.transport.toggleLoop();
    break;
  case SDLK_r:
    if (first)
      s.reloadAsked = true;
    break;
  case SDLK_TAB:
    if (first)
      s.overlayShown = !s.overlayShown;
    break;
  case SDLK_F11:
    if (first)
      toggleFullscreen(s);
    break;
  default:
    break;
  }
}

/* Every queued event, so keys answer at once after a burst of others. */
void handleEvents(Studio &s) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (isQuitRequest(event))
      s.running = false;
    else if (event.type == SDL_KEYDOWN)
      handleKey(s, event.key);
  }
}

void drawOverlay(Studio &s) {
  if (s.overlayShown) {
    uint32_t ms = musicTimeMs();
    std::vector<std::string> lines;
    lines.push_back(formatClock(ms) + "  " + formatBarBeat(ms) +
                    (s.transport.paused() ? "  paused" : ""));
    lines.push_back("FPS " + std::to_string(s.fps.lastCount < 0 ? 0 : s.fps.lastCount));
    if (s.transport.looping())
      lines.push_back("loop " + formatClock(s.transport.loopStartMs()) + " - " +
                      formatClock(s.transport.loopEndMs()));
    if (s.show.reloadFailed())
      lines.push_back(s.show.hasScript()
                          ? "last reload failed: the last good script goes on"
                          : "skript.lua did not load: waiting for a save");
    if (s.show.held())
      lines.push_back("callbacks held after an error until the next save");
    for (const std::string &w : s.show.warnings())
      lines.push_back(w);
    s.overlay.drawStatus(lines);
  }
  if (!s.show.error().empty())
    s.overlay.drawError(firstLines(s.show.error(), 14));
}

void startMusic(Studio &s, uint32_t startMs) {
  BASS_Init(-1, AUDIO_RATE, 0, nullptr, nullptr);
  musicStream = BASS_StreamCreateFile(false, "lowrider.mp3", 0, 0, 0);
  if (!musicStream) {
    bool present = access("lowrider.mp3", F_OK) == 0;
    s.show.warnEveryReload(present ? "lowrider.mp3 could not be decoded: the show runs "
                                     "without music"
                                   : "lowrider.mp3 is missing: the show runs without "
                                     "music");
  }
  s.transport.attach(musicStream);
  if (startMs > 0)
    s.transport.seekTo(startMs);
  BASS_ChannelPlay(musicStream, startMs == 0);
}

/* Where --start puts the music, once the show's top level has run: a bar
   position counts in the show's tempo. */
uint32_t startMs(Studio &s, const MusicTime &start) {
  Tempo tempo;
  uint32_t ms = 0;
  TimeError problem = musicTimeMs(start, tempo, ms);
  if (problem == TimeError::PAST_THE_CLOCK)
    return CLOCK_MAX_MS; /* past the song: its end, as for a time */
  if (problem != TimeError::NONE)
    s.show.warn("--start " + start.text + ": " + timeErrorText(problem, tempo) +
                ", so the music starts at 0:00.000");
  return ms;
}

void runFrameLoop(Studio &s) {
  do {
    s.fps.update();
    handleEvents(s);
    if (s.watch.poll(SDL_GetTicks(), fileClockNs()) || s.reloadAsked) {
      s.reloadAsked = false;
      reloadShow(s);
    }
    s.transport.update();
    s.show.frame();
    if (s.show.exitRequested())
      return; /* os.exit: straight to the shutdown, as the player does */
    drawOverlay(s);
    SDL_RenderPresent(sdlRenderer);
    s.fps.frames++;
  } while (s.running);
}

int runStudio(const StudioArguments &args) {
  currentRenderer = nullptr;
  std::cout << "GO!";
  if (!openShell())
    return 1;
  /* The picture stays 1920 x 1080 whatever the window's size (F11). */
  SDL_RenderSetLogicalSize(sdlRenderer, WINDOW_WIDTH, WINDOW_HEIGHT);
  registerClasses();
  int status;
  {
    Studio s;
    std::string fontError;
    if (!s.overlay.open(sdlRenderer, OVERLAY_FONT, 22, fontError))
      std::fprintf(stderr, "quavermoth-studio: no overlay: %s\n", fontError.c_str());
    s.watch.setFiles(s.show.watchedFiles()); /* as before the first read */
    s.show.reload(); /* before the music, as the player runs its script */
    s.watch.setFiles(s.show.watchedFiles());
    if (!s.show.exitRequested()) {
      startMusic(s, startMs(s, args.start));
      runFrameLoop(s);
    }
    BASS_Free();
    status = s.show.exitStatus();
  } /* the script state and the overlay's textures go while the target exists */
  closeShell();
  return status; /* 0 unless the script called os.exit */
}

} // namespace

int main(int argc, char **argv) {
  StudioArguments args;
  std::string error;
  if (!parseStudioArguments(argc, argv, args, error)) {
    std::fprintf(stderr, "quavermoth-studio: %s\n%s", error.c_str(), STUDIO_USAGE);
    return 2;
  }
  if (args.help) {
    std::fputs(studioHelp().c_str(), stdout);
    return 0;
  }
  if (chdir(args.folder.c_str()) != 0) {
    std::fprintf(stderr, "quavermoth-studio: cannot enter folder '%s': %s\n%s",
                 args.folder.c_str(), std::strerror(errno), STUDIO_USAGE);
    return 2;
  }
  return runStudio(args);
}
