/* What the sprite end-to-end cases share: the image fixtures copied into the
   run folder, and a Lua prelude that runs one step per frame (each frame starts
   cleared) and presses Escape after the last. */
#ifndef QM_TESTS_E2E_SPRITE_PRELUDE_H
#define QM_TESTS_E2E_SPRITE_PRELUDE_H

#include <string>

#include "harness.h"

namespace sprite_e2e {

inline e2e::Options withImages(const std::string &steps) {
  e2e::Options options;
  options.copies = {{"w64x32.png", "white_64x32.png"}, {"halves.png", "halves_64x32.png"},
                    {"w1.png", "white_1x1.png"},       {"w3.png", "white_3x3.png"},
                    {"w8.png", "white_8x8.png"},       {"truncated.png", "truncated.png"},
                    {"text.png", "not_an_image.png"}};
  options.script = R"(
local qmtest = require "qmtest"
r = SLB.demo.Renderer()
S = SLB.demo.Sprite
function sprite(name) local s = S() s:load(name) return s end
function box()
  local x0, y0, x1, y1 = qmtest.bounds()
  if not x0 then return "nothing" end
  return ("%d %d %d %d"):format(x0, y0, x1, y1)
end
function red(x, y) return (qmtest.pixel(x, y)) end
steps = {}
local frame = 0
function onFrame()
  frame = frame + 1
  if steps[frame] then steps[frame]() else qmtest.escape() end
end
function onBeat() end
function onBeat16() end
)" + steps;
  return options;
}

/* Standard output of a run that printed `lines` from its steps. */
inline std::string shown(const std::string &lines) {
  return "GO!created renderer\n" + lines + "destroyed renderer\n";
}

} // namespace sprite_e2e

#endif
