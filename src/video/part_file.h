/* The temporaries a capture is written under, beside what it will replace:
   ".NAME.part-XXXXXX", a file or a folder. Each is locked for as long as the
   run that made it lives (the system drops the lock of a process that dies,
   however it dies), so a later capture to the same NAME can tell the
   temporaries of runs that are gone from those still being written. */
#ifndef QM_VIDEO_PART_FILE_H
#define QM_VIDEO_PART_FILE_H

#include <string>
#include <vector>

/* "DIR/.NAME.part-" for target DIR/NAME, NAME cut short (at a character's
   start) where the whole temporary's name would pass the folder's limit. */
std::string partPrefix(const std::string &target);

/* Makes a new temporary prefix + six characters (a folder when asked),
   locked; returns the descriptor that holds the lock, or -1 with errno set.
   Closing it (after the temporary has moved or gone) drops the lock. */
int makePart(const std::string &prefix, bool folder, std::string &path);

/* Removes every temporary with prefix whose lock is free, and returns
   their names. */
std::vector<std::string> removeDeadParts(const std::string &prefix);

#endif
