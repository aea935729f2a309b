/* What the capture says on standard error beside its progress and its
   failures: things the user should know about a video that is written. */
#ifndef QM_CAPTURE_CAPTURE_NOTES_H
#define QM_CAPTURE_CAPTURE_NOTES_H

#include <cstdint>
#include <string>

#include "capture/progress.h"

/* "quavermoth-capture: text" on a line of its own, below the bar if one is
   shown. */
void note(Progress *progress, const std::string &text);

/* Said when a song decodes to fewer samples than it announces (-1: it
   says nothing), beyond what an estimate is off by. */
void noteEarlyEnd(uint64_t decodedSamples, int64_t announcedSamples);

#endif
