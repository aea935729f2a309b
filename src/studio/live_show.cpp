#include "studio/live_show.h"

#include <SDL.h>

#include <cstdio>

#include "common/music_clock.h"
#include "common/music_time.h"
#include "scene/renderer.h"
#include "scene/sprite.h"
#include "script/frame_step.h"
#include "script/renderer_notes.h"
#include "script/show_tempo.h"
#include "slb/critical_error.h"
#include "slb/interrupt.h"

const char *const LiveShow::SCRIPT_FILE = "skript.lua";

/* The errors past the budgets, kept for as long as a budget may run. */
static const std::string FRAME_TOO_LONG =
    "the frame's callbacks ran for more than " + std::to_string(FRAME_BUDGET_MS) + " ms";
static const std::string RELOAD_TOO_LONG = "skript.lua took more than " +
                                           std::to_string(RELOAD_BUDGET_MS) +
                                           " ms to load and run";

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
    if (r.known.insert(path).second)
      r.images.push_back(path);
    if (!loaded && r.failedImages.insert(path).second)
      observed->warn("image \"" + path + "\" did not load: " + whyNotLoaded());
  } catch (...) {
  }
}

std::vector<std::string> LiveShow::watchedFiles() const {
  std::vector<std::string> files{SCRIPT_FILE};
  files.insert(files.end(), record_.images.begin(), record_.images.end());
  return files;
}

/* The player's report, byte for byte; a line end follows when it has none,
   since the studio goes on writing. A callback's failure gets the studio's
   own line after it: which one, and when in the music. */
void LiveShow::report(const SLB::CallFailure &failure, uint32_t atMs) {
  error_ = SLB::criticalReport(failure.line, failure.text.data(), failure.text.size());
  std::fwrite(error_.data(), 1, error_.size(), stderr);
  if (error_.empty() || error_.back() != '\n')
    std::fputc('\n', stderr);
  errorWhere_.clear();
  if (failure.global) {
    errorWhere_ = std::string(failure.global) + " failed at " + formatClock(atMs) +
                  " (bar " + formatBarBeat(atMs, tempo_) + ")";
    std::fprintf(stderr, "quavermoth-studio: %s\n", errorWhere_.c_str());
  }
  std::fflush(stderr);
}

/* Work that returned past its budget (a native call ran over, and the script
   ended before its next check) has failed all the same. */
static bool withinBudget(bool ok, GuardedApp &app, int line, SLB::CallFailure &failure) {
  if (!ok || !SLB::timeIsUp() || SLB::stopRequested() || app.exitRequested())
    return ok;
  failure.line = line;
  failure.text = SLB::timeIsUpMessage();
  failure.global = nullptr;
  return false;
}

ReloadResult LiveShow::reload(bool emptyIsMeant) {
  /* The new state's top level makes its own Renderer, which takes the slot;
     the slot is handed back to whichever state keeps the show. */
  Renderer *kept = currentRenderer;
  Record attempt;
  recording_ = &attempt;
  currentRenderer = nullptr;
  std::unique_ptr<GuardedApp> next(new GuardedApp());
  SLB::CallFailure failure;
  bool ok;
  {
    SLB::Budget budget(RELOAD_BUDGET_MS, RELOAD_TOO_LONG.c_str());
    ok = withinBudget(next->run(SCRIPT_FILE, failure), *next, SLB::LOAD_LINE, failure);
  }
  Renderer *fresh = currentRenderer;
  bool exited = next->exitRequested();
  /* A save that truncates first shows an empty file until it writes. */
  bool readWhileSaved =
      ok && !exited && next->loadedBytes() == 0 && app_ && !emptyIsMeant;
  bool noRenderer = ok && !exited && !fresh;
  if (!ok || readWhileSaved || noRenderer) {
    recording_ = nullptr;
    next.reset(); /* its renderers clear the slot as they go */
    currentRenderer = kept;
    recording_ = &record_;
    if (readWhileSaved)
      return ReloadResult::NOT_YET;
    if (SLB::stopRequested())
      return ReloadResult::FAILED; /* the studio is on its way out */
    reloadFailed_ = true;
    if (noRenderer)
      warn(NO_RENDERER_NOTE);
    else
      report(failure, 0);
    return ReloadResult::FAILED;
  }
  recording_ = nullptr;
  app_ = std::move(next); /* closes the old state, which clears the slot */
  currentRenderer = fresh;
  renderer_ = fresh;
  record_ = std::move(attempt);
  recording_ = &record_;
  held_ = false;
  reloadFailed_ = false;
  ended_ = false;
  error_.clear();
  errorWhere_.clear();
  for (const std::string &text : lasting_)
    warn(text);
  std::string why;
  tempo_ = Tempo();
  ShowTempo given = readShowTempo(app_->getState(), tempo_, why);
  ownTempo_ = given == ShowTempo::GIVEN;
  if (given == ShowTempo::UNUSABLE)
    warn(unusableTempoText(why));
  if (exited)
    endShow();
  return ReloadResult::LOADED;
}

/* os.exit: the state closes as at shutdown, and the studio goes on. */
void LiveShow::endShow() {
  recording_ = nullptr;
  app_->closeState();
  int status = app_->exitStatus(); /* finalisers may still have asked */
  app_.reset();
  recording_ = &record_;
  renderer_ = nullptr;
  held_ = false;
  ended_ = true;
  endedText_ = "the show ended with status " + std::to_string(status) +
               " (os.exit): Home, a move, a save or R starts it again";
  std::printf("%s\n", endedText_.c_str());
  std::fflush(stdout);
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
  uint32_t atMs = musicTimeMs();
  SLB::CallFailure failure;
  bool ok;
  {
    SLB::Budget budget(FRAME_BUDGET_MS, FRAME_TOO_LONG.c_str());
    ok = withinBudget(app_->stepFrame(failure), *app_, SLB::CALL_LINE, failure);
  }
  if (app_->exitRequested())
    endShow();
  else if (!ok && !SLB::stopRequested()) {
    held_ = true; /* until the next save */
    report(failure, atMs);
  }
}
