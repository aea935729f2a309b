/* The texts of the overlay, kept apart from the drawing so they can be
   checked with a table of cases. */
#ifndef QM_STUDIO_STATUS_TEXT_H
#define QM_STUDIO_STATUS_TEXT_H

#include <string>
#include <vector>

/* The first maxLines lines of text, without line ends; "..." stands for the
   rest. */
std::vector<std::string> firstLines(const std::string &text, size_t maxLines);

#endif
