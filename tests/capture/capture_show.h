/* Runs quavermoth-capture through the end-to-end harness, with the fixture
   shows its tests share. */
#ifndef QM_TESTS_CAPTURE_CAPTURE_SHOW_H
#define QM_TESTS_CAPTURE_CAPTURE_SHOW_H

#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace capture {

/* White over the whole picture in every frame that gets onBeat, black in all
   others. Needs white_8x8.png. */
extern const char *const FLASH_SHOW;
/* Eight sprites turning, fading and swelling with time and spectrum, and a
   log line on every beat. Needs halves_64x32.png. */
extern const char *const MOVING_SHOW;

/* Options running the capture on script over music (a fixture name), with
   the named fixture images copied in. */
e2e::Options show(const std::string &script, const std::string &music,
                  const std::vector<std::string> &args,
                  const std::vector<std::string> &images = {});

e2e::Run run(const e2e::Options &options);

/* For a run that draws with GL: its driver keeps a few allocations to the
   end, in a module unloaded by then, which a leak check cannot tell from
   ours; the runs on SDL's software renderer keep the check. */
void withoutLeakCheck(e2e::Options &options);

/* Names in the last run's folder. */
std::set<std::string> folderEntries();
/* The show's own files in the options: what must be all that is left after
   a failed capture. */
std::set<std::string> inputsOf(const e2e::Options &options);

/* The last run's folder joined with name. */
std::string inRunDir(const std::string &name);

extern const char *const USAGE;

} // namespace capture

#endif
