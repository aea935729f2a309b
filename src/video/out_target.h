/* What the final rename of a capture replaces, found and checked before any
   frame is drawn: an output that could only fail at the end is refused at
   the start. */
#ifndef QM_VIDEO_OUT_TARGET_H
#define QM_VIDEO_OUT_TARGET_H

#include <string>

/* out (no trailing '/') with its symbolic links followed, so that the
   capture writes what a link points to and the link stays a link; empty,
   with why set ("exists and is not an empty folder", ...), when the rename
   could not put a file (or, with folder, a frames folder) there: a folder
   in the way or one that is not empty, "." or "..", a mount point, a loop
   of links, another user's entry in a sticky folder. A link to nothing is
   followed: what it points to is made. */
std::string outTarget(const std::string &out, bool folder, std::string &why);

#endif
