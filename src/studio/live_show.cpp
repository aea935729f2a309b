#include "studio/live_show.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "scene/renderer.h"
#include "scene/sprite.h"
#include "script/frame_step.h"
#include "script/renderer_notes.h"
#include "slb/critical_error.h"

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

/* The system's word for a file that cannot be read, else the image
   library's. */
static std::string whyNotLoaded(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return std::strerror(errno);
  if (!S_ISREG(info.st_mode))
    return "not a regular file";
  const char *error = SDL_GetError();
  return *error ? error : "it does not decode";
}

/* Called from inside a bound method: it must not throw. */
void LiveShow::observeLoad(const std::string &path, bool loaded) {
  if (!observed || !observed->recording_)
    return;
  try {
    Record &r = *observed->recording_;
    if (std::find(r.images.begin(), r.images.end(), path) == r.images.end())
      r.images.push_back(path);
    if (!loaded && r.failedImages.insert(path).second)
      observed->warn("image \"" + path + "\" did not load: " + whyNotLoaded(path));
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
    warn(NO_RENDERER_NOTE);
  for (const std::string &text : lasting_)
    warn(text);
  return true;
}

void LiveShow::noteRenderer() {
  if (currentRenderer == renderer_)
    return;
  if (!currentRenderer && !record_.rendererGoneSaid) {
    record_.rendererGoneSaid = true;
    warn(RENDERER_GONE_NOTE);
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
