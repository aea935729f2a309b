/*
 * Runs the studio binary through the player's end-to-end harness.
 */
#include "studio_harness.h"

namespace e2e {

// Only the program differs from a player run: every other option is passed on as the caller set
// it.
Run runStudio(Options options) {
  options.program = QM_STUDIO_PATH;
  return runPlayer(options);
}

} // namespace e2e
