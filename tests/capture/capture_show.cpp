/*
 * Builds the end-to-end harness options that run the capture program on a show, runs them, and
 * reads back the folder the harness used. show fills in the program, the script, the music, the
 * copied images and the timeout; withoutLeakCheck adds to those options before run. folderEntries
 * and inRunDir look at the folder of the most recent run, so they only mean something after run
 * has returned. inputsOf lists the show's inputs under the names skript.lua and lowrider.mp3 that
 * it gives the script and the music.
 */
#include "capture_show.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace capture {

const char *const USAGE =
    "usage: quavermoth-capture [FOLDER] -o OUT [--fps N] [--from TIME] [--to TIME] "
    "[--size WxH] [--quality Q]\n";

const char *const FLASH_SHOW = R"(
renderer = SLB.demo.Renderer()
local white = SLB.demo.Sprite()
white:load("white.png")
white:setPosRotScaleAlpha(960, 540, 0, 300, 1)
function onFrame(r) end
function onBeat(r) white:render() end
function onBeat16(r) end
)";

const char *const MOVING_SHOW = R"(
renderer = SLB.demo.Renderer()
local s = SLB.demo.Sprite()
s:load("halves.png")
function onFrame(r)
  local t = r:time()
  for i = 0, 7 do
    s:setPosRotScaleAlpha(200 + i * 200, 540 + 300 * math.sin(t / 300 + i),
                          t / 7 + i * 45, 2 + 40 * r:getFFT(i * 8 + 1),
                          0.3 + 0.1 * i)
    s:render()
  end
end
function onBeat(r) r:log("beat " .. r:beat() .. " at " .. r:time()) end
function onBeat16(r) end
)";

e2e::Options show(const std::string &script, const std::string &music,
                  const std::vector<std::string> &args,
                  const std::vector<std::string> &images) {
  e2e::Options options;
  options.script = script;
  options.music = music;
  options.program = QM_CAPTURE_PATH;
  options.args = args;
  for (const std::string &image : images)
    options.copies[image == "white_8x8.png" ? "white.png" : "halves.png"] = image;
  options.timeoutSeconds = 240;
  return options;
}

e2e::Run run(const e2e::Options &options) { return e2e::runPlayer(options); }

void withoutLeakCheck(e2e::Options &options) {
  const char *asan = std::getenv("ASAN_OPTIONS");
  // The existing ASAN_OPTIONS is kept and detect_leaks=0 is appended after a colon; with none set,
  // the value starts with that colon.
  options.env.push_back(
      {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"});
}

std::set<std::string> folderEntries() {
  std::set<std::string> names;
  // Goes through whatever e2e::lastRunDir names, so this must follow a capture::run.
  for (auto &entry : fs::directory_iterator(e2e::lastRunDir()))
    names.insert(entry.path().filename().string());
  return names;
}

std::set<std::string> inputsOf(const e2e::Options &options) {
  std::set<std::string> names;
  if (options.hasScript)
    names.insert("skript.lua");
  if (!options.music.empty())
    names.insert("lowrider.mp3");
  for (auto &kv : options.copies)
    names.insert(kv.first);
  for (auto &kv : options.files)
    names.insert(kv.first);
  return names;
}

std::string inRunDir(const std::string &name) { return e2e::lastRunDir() + "/" + name; }

} // namespace capture
