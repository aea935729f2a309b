/* What the overlay shows of its texts, in rows of a monospaced font: long
   lines wrapped and then cut, the first lines of a report, a screenful of
   warnings. Kept apart from the drawing so it can be checked with tables of
   cases. Each call reads no more of a line than it shows, so a line of a
   megabyte costs what a short one does. */
#ifndef QM_STUDIO_OVERLAY_LAYOUT_H
#define QM_STUDIO_OVERLAY_LAYOUT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/* A line wraps onto at most this many rows. */
const size_t ROWS_PER_LINE = 3;
/* Columns a tab takes: the font has no glyph for it. */
const size_t TAB_COLUMNS = 4;
/* Stands for what did not fit: ends a cut row, or is a row of its own. */
extern const char *const CUT_MARK;

/* line in rows of `columns` characters (UTF-8 code points, a tab as
   spaces), at most maxRows of them; when the line goes on past them, the
   last row's last character is CUT_MARK. An empty line is one empty row. */
std::vector<std::string> wrapLine(std::string_view line, size_t columns,
                                  size_t maxRows = ROWS_PER_LINE);

/* A report's lines, each wrapped, at most maxRows rows in all; when lines
   are left out, the last row is CUT_MARK alone. A last line (where the show
   was when it failed) ends the rows however long the report is. */
std::vector<std::string> reportRows(std::string_view report, size_t columns,
                                    size_t maxRows, std::string_view last = {});

/* The status lines, each wrapped, then as many whole warnings as fit in
   maxRows rows; when some are left out, the last row says how many. */
std::vector<std::string> statusRows(const std::vector<std::string> &status,
                                    const std::vector<std::string> &warnings,
                                    size_t columns, size_t maxRows);

#endif
