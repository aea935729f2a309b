/*
 * Lays out the overlay's texts as rows of a monospaced font, counting each UTF-8 code point as one
 * column. wrapLine splits a single line and marks a cut with CUT_MARK. reportRows wraps a report
 * line by line, keeping room at the end for a closing line. statusRows fills its rows with the
 * status lines first and then with whole warnings. Each function stops reading a line once its row
 * limit is reached.
 */
#include "studio/overlay_layout.h"

#include <algorithm>

const char *const CUT_MARK = "\xE2\x80\xA6"; /* U+2026 HORIZONTAL ELLIPSIS */

// Continuation bytes have the bit pattern 10xxxxxx.
static bool isContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/* The bytes of the character that starts at i: a lead byte and at most
   three continuation bytes, so a run of stray ones is not read to its end. */
static size_t characterEnd(std::string_view text, size_t i) {
  // A stray continuation byte at i is counted as a character of its own; for example, a two-byte
  // character starting at i gives i + 2.
  size_t end = i + 1;
  while (end < text.size() && end - i < 4 && isContinuation(text[end]))
    end++;
  return end;
}

// Trailing continuation bytes are removed first, then the lead byte, so the CUT_MARK appended
// after it never lands inside a character.
static void dropLastCharacter(std::string &row) {
  while (!row.empty() && isContinuation(row.back()))
    row.pop_back();
  if (!row.empty())
    row.pop_back();
}

std::vector<std::string> wrapLine(std::string_view line, size_t columns, size_t maxRows) {
  std::vector<std::string> rows;
  // With zero columns or zero rows there are no rows at all, not even the single empty row that an
  // empty line gets.
  if (columns == 0 || maxRows == 0)
    return rows;
  rows.emplace_back();
  size_t used = 0; /* characters in the last row */
  for (size_t i = 0; i < line.size();) {
    size_t end = characterEnd(line, i);
    bool tab = line[i] == '\t';
    // A tab is counted as TAB_COLUMNS spaces, and those spaces may wrap onto the next row.
    for (size_t n = tab ? TAB_COLUMNS : 1; n > 0; n--) {
      // The check comes before a character is placed, so a line that exactly fills its last row is
      // kept whole. With 4 columns and 1 row, "abcd" stays "abcd", while "abcde" becomes "abc"
      // followed by CUT_MARK.
      if (used == columns) {
        if (rows.size() == maxRows) {
          dropLastCharacter(rows.back());
          rows.back() += CUT_MARK;
          return rows;
        }
        rows.emplace_back();
        used = 0;
      }
      if (tab)
        rows.back() += ' ';
      else
        rows.back().append(line.substr(i, end - i));
      used++;
    }
    i = end;
  }
  return rows;
}

std::vector<std::string> reportRows(std::string_view report, size_t columns,
                                    size_t maxRows, std::string_view last) {
  std::vector<std::string> rows;
  if (columns == 0 || maxRows == 0)
    return rows;
  if (!last.empty()) {
    // The tail takes at most maxRows rows, so maxRows - tail.size() cannot underflow; a tail that
    // takes every row leaves the report with none.
    std::vector<std::string> tail =
        wrapLine(last, columns, std::min(maxRows, ROWS_PER_LINE));
    rows = reportRows(report, columns, maxRows - tail.size());
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
  }
  for (size_t start = 0; start < report.size() && maxRows > 0;) {
    size_t end = report.find('\n', start);
    if (end == std::string_view::npos)
      end = report.size();
    // A newline at the very end of the report leaves more false and ends the loop, so it adds no
    // empty row.
    bool more = end + 1 < report.size();
    std::vector<std::string> line = wrapLine(report.substr(start, end - start), columns);
    // When more lines follow, one extra row is counted for them. For example, with maxRows 3, one
    // row already used and a two-row line with more after it, 1 + 2 + 1 > 3, so line[0] and then
    // CUT_MARK are pushed, making 3 rows.
    if (rows.size() + line.size() + (more ? 1 : 0) > maxRows) {
      for (size_t i = 0; rows.size() + 1 < maxRows; i++)
        rows.push_back(line[i]);
      rows.push_back(CUT_MARK);
      break;
    }
    rows.insert(rows.end(), line.begin(), line.end());
    start = end + 1;
  }
  return rows;
}

static std::string moreWarnings(size_t count) {
  return std::string(CUT_MARK) + " and " + std::to_string(count) + " more warning" +
         (count == 1 ? "" : "s") + " on standard error";
}

std::vector<std::string> statusRows(const std::vector<std::string> &status,
                                    const std::vector<std::string> &warnings,
                                    size_t columns, size_t maxRows) {
  std::vector<std::string> rows;
  if (columns == 0)
    return rows;
  // Status rows come first; those past maxRows are dropped without a mark.
  for (const std::string &line : status)
    for (std::string &row : wrapLine(line, columns))
      if (rows.size() < maxRows)
        rows.push_back(std::move(row));
  size_t shown = 0;
  for (; shown < warnings.size(); shown++) {
    std::vector<std::string> warning = wrapLine(warnings[shown], columns);
    bool last = shown + 1 == warnings.size();
    // Each warning but the last keeps one row free for the count of the warnings left out.
    if (rows.size() + warning.size() + (last ? 0 : 1) > maxRows)
      break;
    rows.insert(rows.end(), warning.begin(), warning.end());
  }
  if (shown < warnings.size() && rows.size() < maxRows)
    rows.push_back(wrapLine(moreWarnings(warnings.size() - shown), columns, 1)[0]);
  return rows;
}
