/* What the sprite end-to-end cases share: the image fixtures copied into the
   run folder, and the frame driver steps.lua (one step a frame, each frame
   starting cleared, Escape after the last) with the case's steps behind it. */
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
  options.script = e2e::sourceFile("tests/e2e/steps.lua") + steps;
  return options;
}

/* Standard output of a run that printed `lines` from its steps. */
inline std::string shown(const std::string &lines) {
  return "GO!created renderer\n" + lines + "destroyed renderer\n";
}

} // namespace sprite_e2e

#endif
