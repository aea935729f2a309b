/* A reload shares the images of the running show whose files did not change
   instead of decoding them again; what every sprite shows stays what a
   fresh decode would show: copies, unload, an edited file, a deleted one. */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "studio_harness.h"

namespace fs = std::filesystem;

namespace {

/* Draws a sprite at the centre and says, when it changes, what shows. */
const std::string prelude = R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
function onBeat() end
function onBeat16() end
local said
local function report(name, sprite)
  sprite:setPosRotScaleAlpha(960, 540, 0, 1, 1)
  sprite:render()
  local x0, y0, x1, y1 = qmtest.bounds()
  local size = x0 and (x1 - x0 + 1) .. "x" .. (y1 - y0 + 1) or "nothing"
  if size ~= said then said = size print(name .. " " .. size) qmtest.flush() end
  return size
end
)";

/* Says what shows once the image is old enough to be shared. */
const std::string first = prelude + R"(local s = SLB.demo.Sprite()
s:load("pic.png")
function onFrame(v) if v:time() >= 2100 then report("A", s) end end
)";
const std::string again = prelude + R"(local s = SLB.demo.Sprite()
s:load("pic.png")
function onFrame() report("B", s) end
)";
/* A copy of a shared image, its source and another loader let go. */
const std::string copies = prelude + R"(local a = SLB.demo.Sprite()
a:load("pic.png")
local b = SLB.copy(a)
local c = SLB.demo.Sprite()
c:load("pic.png")
c:unload()
a:unload()
function onFrame() c:render() report("C", b) end
)";
const std::string last = prelude + R"(local s = SLB.demo.Sprite()
s:load("pic.png")
function onFrame() if report("D", s) == "nothing" then qmtest.escape() end end
)";

e2e::Step save(const std::string &when, const std::string &script) {
  return {when, [script](const std::string &dir) {
            e2e::saveFile(dir + "/skript.lua", script, e2e::SaveStyle::RenameOver);
          }};
}

TEST(StudioImages, SharedAcrossReloadsAsIfDecodedAfresh) {
  e2e::Options options;
  options.copies = {{"pic.png", "white_8x8.png"}};
  options.script = first;
  options.steps = {
      save("A 8x8", again),
      save("B 8x8", copies),
      {"C 8x8",
       [](const std::string &dir) { /* the watch reloads by itself */
                                    fs::copy_file(e2e::fixturePath("white_64x32.png"),
                                                  dir + "/new.png");
                                    fs::rename(dir + "/new.png", dir + "/pic.png");
       }},
      {"C 64x32", [](const std::string &dir) {
         fs::remove(dir + "/pic.png");
         e2e::saveFile(dir + "/skript.lua", last, e2e::SaveStyle::RenameOver);
       }}};
  e2e::Run run = e2e::runStudio(options);
  const std::string reloaded = "created renderer\ndestroyed renderer\n"
                               "reloaded skript.lua in [0-9]+ ms\n";
  std::string out = e2e::withoutFps(run.out);
  EXPECT_TRUE(std::regex_match(out, std::regex("GO!created renderer\nA 8x8\n" + reloaded +
                                               "B 8x8\n" + reloaded + "C 8x8\n" +
                                               reloaded + "C 64x32\n" + reloaded +
                                               "D nothing\ndestroyed renderer\n")))
      << out;
  EXPECT_EQ(
      run.err,
      "quavermoth-studio: image \"pic.png\" did not load: No such file or directory\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.timedOut);
}

} // namespace
