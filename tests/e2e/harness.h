/* Runs a real binary (the player by default) headless in a fresh folder, can
   change files there while it runs, and captures what it wrote, so
   end-to-end tests can compare output byte for byte. */
#ifndef QM_TESTS_E2E_HARNESS_H
#define QM_TESTS_E2E_HARNESS_H

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "report_text.h"

namespace e2e {

struct Run {
  std::string out; /* standard output, every byte */
  std::string err; /* standard error, every byte */
  int status = -1; /* exit status byte; -1 killed by a signal */
  int signal = 0;  /* the signal that ended it, if any */
  bool timedOut = false;
};

/* Something a test does in the run folder while the program runs: once
   standard output (or error) holds `when` after the previous step's text,
   `action` gets the folder. Steps run in order. */
struct Step {
  std::string when;
  std::function<void(const std::string &dir)> action;
  bool inStderr = false;
};

struct Options {
  std::vector<Step> steps;
  bool hasScript = true;
  std::string script; /* contents of skript.lua */
  /* Fixture copied in as lowrider.mp3 (a name under tests/fixtures/), or ""
     for no music file at all. */
  std::string music = "short.mp3";
  std::map<std::string, std::string> files;  /* extra files: path -> bytes */
  std::map<std::string, std::string> copies; /* name in folder -> fixture name */
  std::vector<std::pair<std::string, std::string>> env; /* set or override */
  std::vector<std::string> unset;   /* names taken out of the environment */
  std::string program;              /* the binary to run; "" for the player */
  std::vector<std::string> args;    /* its arguments */
  std::vector<std::string> wrapper; /* e.g. {"valgrind", "-q"}: run the player under it */
  int timeoutSeconds = 60;
};

/* Defaults: SDL_VIDEODRIVER=dummy, SDL_AUDIODRIVER=dummy, and LUA_CPATH so
   that `require "qmtest"` finds the test module. */
Run runPlayer(const Options &options);

/* Writes bytes to path, whole. */
void writeFile(const std::string &path, const std::string &bytes);
/* Saves a file as editors do: in place, by renaming a new file over it, or by
   deleting it and creating it anew. */
enum class SaveStyle { InPlace, RenameOver, DeleteAndCreate };
void saveFile(const std::string &path, const std::string &bytes, SaveStyle style);

/* Standard output without its "FPS: n\n" lines (they may follow "GO!"). */
std::string withoutFps(const std::string &out);

/* The bytes of a file of the source tree, by its path from the top. */
std::string sourceFile(const std::string &path);

/* Absolute path of a file under tests/fixtures/. */
std::string fixturePath(const std::string &name);

/* The folder of the last run, kept until the next run (e.g. for disk audio). */
std::string lastRunDir();

/* The process of the run under way, for a step that sends it a signal. */
int runningPid();

} // namespace e2e

#endif
