/* The texts of the overlay, kept apart from the drawing so they can be
   checked with a table of cases. */
#ifndef QM_STUDIO_STATUS_TEXT_H
#define QM_STUDIO_STATUS_TEXT_H

#include <cstdint>
#include <string>

/* 61234 ms as "1:01.234". */
std::string formatClock(uint32_t ms);
/* Bar, beat in the bar and sixteenth in the beat, each counted from 1:
   0 ms is "1.1.1", 2550 ms "2.1.2". */
std::string formatBarBeat(uint32_t ms);

#endif
