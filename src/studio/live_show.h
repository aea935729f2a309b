/* The show as the studio runs it: the script state that keeps the show, and
   its replacement by a fresh state on every reload. A failure never ends the
   run: it is reported as the player reports it, and the show goes on. The
   script's work has a time budget: in one frame, and in one reload. */
#ifndef QM_STUDIO_LIVE_SHOW_H
#define QM_STUDIO_LIVE_SHOW_H

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/tempo.h"
#include "script/guarded_app.h"

struct Renderer;

/* Past these the script gets an error, as for any failure. */
const uint32_t FRAME_BUDGET_MS = 2000;
const uint32_t RELOAD_BUDGET_MS = 10000;

enum class ReloadResult {
  LOADED,  /* the new state took over */
  FAILED,  /* the last good state goes on */
  NOT_YET, /* the file was read empty while being saved: nothing changed */
};

class LiveShow {
public:
  static const char *const SCRIPT_FILE;

  LiveShow();
  ~LiveShow(); /* closes the script state: before the drawing target goes */
  LiveShow(const LiveShow &) = delete;
  LiveShow &operator=(const LiveShow &) = delete;

  /* Runs skript.lua in a new state. On success the new state takes over; on
     failure, or when it leaves no Renderer alive, the last good one goes on.
     An empty read while a good state runs changes nothing (NOT_YET) unless
     emptyIsMeant (the file has stayed empty for a while); then it fails as
     a script that leaves no Renderer. */
  ReloadResult reload(bool emptyIsMeant);
  /* The frame's clear and script calls, as the player makes them; only the
     clear while the callbacks are held after an error or the show has
     ended. */
  void frame();

  /* Said on standard error and kept in warnings() until the next reload. */
  void warn(const std::string &text);
  /* The same, but said again after every reload (the music does not change
     with one). */
  void warnEveryReload(const std::string &text);

  /* The report of the last failure, as the player would print it; empty
     while all is well. */
  const std::string &error() const { return error_; }
  /* The studio's line after it: the callback that failed, and when. */
  const std::string &errorWhere() const { return errorWhere_; }
  bool reloadFailed() const { return reloadFailed_; }
  bool held() const { return held_; }
  bool hasScript() const { return app_ != nullptr; }
  /* The script called os.exit: its state is closed, and a reload starts the
     show again. */
  bool ended() const { return ended_; }
  const std::string &endedText() const { return endedText_; }
  const std::vector<std::string> &warnings() const { return record_.warnings; }
  /* The tempo the running script's top level left in its global tempo, or
     the player's. */
  const Tempo &tempo() const { return tempo_; }
  bool hasOwnTempo() const { return ownTempo_; }
  /* skript.lua and every image the running script loaded. */
  std::vector<std::string> watchedFiles() const;

private:
  /* What one script state did and was told, while its code runs. */
  struct Record {
    std::vector<std::string> images;       /* in load order, each once */
    std::unordered_set<std::string> known; /* of images: one look per load */
    std::set<std::string> failedImages;
    std::vector<std::string> warnings;
    bool rendererGoneSaid = false;
  };
  static void observeLoad(const std::string &path, bool loaded);
  void report(const SLB::CallFailure &failure, uint32_t atMs);
  void noteRenderer();
  void endShow();

  std::unique_ptr<GuardedApp> app_;
  Renderer *renderer_ = nullptr; /* the running state's renderer */
  Record record_;
  Record *recording_ = &record_; /* the state whose code runs now */
  bool held_ = false;
  bool reloadFailed_ = false;
  bool ended_ = false;
  std::string endedText_;
  std::string error_, errorWhere_;
  std::vector<std::string> lasting_; /* warnEveryReload's */
  Tempo tempo_;
  bool ownTempo_ = false;
};

#endif
