/*
 * Paces the studio's frames. startFramePacing picks one of three modes, and paceFrame reads a
 * steady clock after each present, asks afterPresent when the next frame is due and sleeps until
 * then. In VSYNC mode, presents are counted over each second; if they come too fast, the pacer
 * switches to CAP and vsync is turned off.
 */
#include "studio/frame_pacer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/globals.h"

static const int64_t SECOND_NS = 1000000000;

int64_t FramePacer::afterPresent(int64_t nowNs) {
  if (mode_ == Mode::VSYNC) {
    if (countedFrom_ < 0)
      countedFrom_ = nowNs;
    presents_++;
    int64_t counted = nowNs - countedFrom_;
    if (counted < SECOND_NS)
      return nowNs;
    // True when presents ≤ 1.5 × seconds × refresh rate. At 60 Hz the period is 16666666 ns, so
    // over exactly one second 90 presents pass (2999999880 ≤ 3000000000) and 200 switch to the
    // cap.
    bool waits = presents_ * periodNs_ * 2 <= counted * 3;
    countedFrom_ = nowNs;
    presents_ = 0;
    if (waits)
      return nowNs;
    mode_ = Mode::CAP;
    // The first capped frame becomes due one period from now.
    due_ = nowNs;
  }
  if (mode_ == Mode::CAP) {
    /* A frame that ran late moves the beat: no burst to catch up. */
    due_ = std::max(due_ + periodNs_, nowNs);
    return due_;
  }
  return nowNs;
}

static int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

FramePacer startFramePacing(bool noVsync) {
  if (noVsync) {
    SDL_RenderSetVSync(sdlRenderer, 0);
    // In OFF mode, afterPresent always returns now, so the loop never sleeps.
    return FramePacer(FramePacer::Mode::OFF, 0);
  }
  SDL_DisplayMode display;
  int displayIndex = SDL_GetWindowDisplayIndex(sdlWindow);
  int hz = displayIndex >= 0 && SDL_GetCurrentDisplayMode(displayIndex, &display) == 0
               ? display.refresh_rate
               : 0;
  int64_t periodNs = SECOND_NS / (hz > 0 ? hz : FALLBACK_REFRESH_HZ);
  // When vsync cannot be set, the cap paces from the first frame.
  bool vsync = SDL_RenderSetVSync(sdlRenderer, 1) == 0;
  return FramePacer(vsync ? FramePacer::Mode::VSYNC : FramePacer::Mode::CAP, periodNs);
}

void paceFrame(FramePacer &pacer) {
  FramePacer::Mode before = pacer.mode();
  int64_t now = steadyNs();
  int64_t due = pacer.afterPresent(now);
  if (before == FramePacer::Mode::VSYNC && pacer.mode() == FramePacer::Mode::CAP)
    SDL_RenderSetVSync(sdlRenderer, 0); /* it did not wait: the cap alone paces */
  if (due > now)
    std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
}
