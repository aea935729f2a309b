#include "studio/live_show.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "scene/renderer.h"
#include "scene/sprite.h"
#include "script/frame_step.h"
#include "slb/critical_error.h"
#include "slb/interrupt.h"

static const char *const SCRIPT = "skript.lua";

/* The one show whose loads the observer records. */
static LiveShow *observed = nullptr;

LiveShow::LiveShow() {
  observed = this;
  spriteLoadObserver = observeLoad;
}

LiveShow::~LiveShow() {
  recording_ = nullptr; /* finalisers load nothing worth telling */
  app_.reset();
  spriteLoadObserver = nullptr;
  observed = nullptr;
}

static void sayOnStderr(const std::string &text) {
  std::fprintf(stderr, "quavermoth-studio: %s\n", text.c_str());
  std::fflush(stderr);
}

void LiveShow::warn(const std::string &text) {
  sayOnStderr(text);
  if (recording_)
    recording_->warnings.push_back(text);
}

void LiveShow::warnEveryReload(const std::string &text) {
  lasting_.push_back(text);
  warn(text);
}

/* Each refusal of the image's load sets its own reason. */
static std::string whyNotLoaded() {
  const char *error = SDL_GetError();
  return *error ? error : "it does not decode";
}

/* Called from inside a bound method: it must not throw. */
void LiveShow::observeLoad(const std::string &path, bool loaded) {
  if (!observed || !observed->recording_ || SLB::stopRequested())
    return; /* on the way out, a load given up is no news */
  try {
    Record &r = *observed->recording_;
    if (std::find(r.images.begin(), r.images.end(), path) == r.images.end())
      r.images.push_back(path);
    if (!loaded && r.failedImages.insert(path).second)
      observed->warn("image \"" + path + "\" did not load: " + whyNotLoaded());
  } catch (...) {
  }
}

std::vector<std::string> LiveShow::watchedFiles() const {
  std::vector<std::string> files{SCRIPT};
  files.insert(files.end(), record_.images.begin(), record_.images.end());
  return files;
}

/* The player's report, byte for byte; a line end follows when it has none,
   since the studio goes on writing. */
void LiveShow::report(const SLB::CallFailure &failure) {
  error_ = SLB::criticalReport(failure.line, failure.text.data(), failure.text.size());
  std::fwrite(error_.data(), 1, error_.size(), stderr);
  if (error_.empty() || error_.back() != '\n')
    std::fputc('\n', stderr);
  std::fflush(stderr);
}

bool LiveShow::reload() {
  /* The new state's top level makes its own Renderer, which takes the slot;
     the slot is handed back to whichever state keeps the show. */
  Renderer *kept = currentRenderer;
  Record attempt;
  recording_ = &attempt;
  currentRenderer = nullptr;
  std::unique_ptr<GuardedApp> next(new GuardedApp());
  SLB::CallFailure failure;
  bool ok = next->run(SCRIPT, failure);
  if (!ok) {
    recording_ = nullptr;
    next.reset(); /* its renderers clear the slot as they go */
    currentRenderer = kept;
    recording_ = &record_;
    reloadFailed_ = true;
    report(failure);
    return false;
  }
  Renderer *fresh = currentRenderer;
  recording_ = nullptr;
  app_ = std::move(next); /* closes the old state, which clears the slot */
  currentRenderer = fresh;
  renderer_ = fresh;
  record_ = std::move(attempt);
  recording_ = &record_;
  held_ = false;
  reloadFailed_ = false;
  error_.clear();
  if (!fresh)
    warn("no Renderer is alive after skript.lua ran, so onFrame, onBeat and onBeat16 "
         "are never called: construct one with SLB.demo.Renderer() and keep it in a "
         "global");
  for (const std::string &text : lasting_)
    warn(text);
  return true;
}

void LiveShow::noteRenderer() {
  if (currentRenderer == renderer_)
    return;
  if (!currentRenderer && !record_.rendererGoneSaid) {
    record_.rendererGoneSaid = true;
    warn("the Renderer was destroyed (kept only in a local and collected?), so the "
         "callbacks stop: keep it in a global");
  }
  renderer_ = currentRenderer;
}

void LiveShow::frame() {
  noteRenderer();
  if (!app_ || held_) {
    clearFrame(); /* the picture goes on, the script does not */
    return;
  }
  SLB::CallFailure failure;
  if (!app_->stepFrame(failure)) {
    held_ = true; /* until the next save */
    report(failure);
  }
}
