/* What the overlay shows of long lines, long reports and many warnings. */
#include "studio/overlay_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;
const std::string CUT = CUT_MARK;

struct WrapCase {
  std::string line;
  size_t columns, maxRows;
  Rows rows;
};

TEST(OverlayLayout, WrapLine) {
  const WrapCase cases[] = {
      {"", 5, 3, {""}},
      {"abc", 5, 3, {"abc"}},
      {"abcde", 5, 3, {"abcde"}},
      {"abcdef", 5, 3, {"abcde", "f"}},
      {"abcdefghijklmno", 5, 3, {"abcde", "fghij", "klmno"}},
      {"abcdefghijklmnop", 5, 3, {"abcde", "fghij", "klmn" + CUT}},
      {"abcdef", 5, 1, {"abcd" + CUT}},
      /* Tabs are spaces, and may go on on the next row. */
      {"\tx", 5, 3, {"    x"}},
      {"abc\td", 4, 3, {"abc ", "   d"}},
      /* Characters, not bytes; the cut takes a whole one. */
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", 3, 1, {"\xC3\xA4\xC3\xB6" + CUT}},
      {"\xE2\x82\xAC\xE2\x82\xAC", 1, 2, {"\xE2\x82\xAC", "\xE2\x82\xAC"}},
      /* Stray continuation bytes go four at a time, never split. */
      {std::string(6, '\x80'), 1, 3, {std::string(4, '\x80'), std::string(2, '\x80')}},
      {"abc", 0, 3, {}},
      {"abc", 5, 0, {}},
  };
  for (const WrapCase &c : cases)
    EXPECT_EQ(wrapLine(c.line, c.columns, c.maxRows), c.rows)
        << c.line << " in " << c.columns << " x " << c.maxRows;
}

TEST(OverlayLayout, AMegabyteLineTakesThreeRows) {
  std::string line(1 << 20, 'x');
  Rows rows = wrapLine(line, 144);
  ASSERT_EQ(rows.size(), ROWS_PER_LINE);
  EXPECT_EQ(rows[0], std::string(144, 'x'));
  EXPECT_EQ(rows[2], std::string(143, 'x') + CUT);
}

struct ReportCase {
  std::string report;
  size_t columns, maxRows;
  Rows rows;
  std::string last = ""; /* none */
};

TEST(OverlayLayout, ReportRows) {
  const ReportCase cases[] = {
      {"", 10, 3, {}},
      {"one", 10, 3, {"one"}},
      {"one\ntwo\n", 10, 3, {"one", "two"}},
      {"a\n\nb", 10, 3, {"a", "", "b"}},
      {"a\nb\n", 10, 2, {"a", "b"}},
      {"a\nb\nc\nd\n", 10, 3, {"a", "b", CUT}},
      /* A long first line keeps its rows and the traceback follows. */
      {"abcdefghijklm\nstack\n\tx",
       4,
       14,
       {"abcd", "efgh", "ijk" + CUT, "stac", "k", "    ", "x"}},
      /* A line that does not fit shows its first rows, then the mark. */
      {"a\nbcdefgh", 2, 3, {"a", "bc", CUT}},
      {"a\nb", 10, 0, {}},
      /* Where the show failed ends the report, however long the report. */
      {"a\nb", 10, 3, {"a", "b", "onFrame"}, "onFrame"},
      {"a\nb\nc\nd\n", 10, 3, {"a", CUT, "onFrame"}, "onFrame"},
      {"a\nb\nc", 4, 4, {"a", CUT, "onFr", "ame"}, "onFrame"},
      {"a", 4, 2, {"onFr", "ame"}, "onFrame"},
  };
  for (const ReportCase &c : cases)
    EXPECT_EQ(reportRows(c.report, c.columns, c.maxRows, c.last), c.rows) << c.report;
}

struct StatusCase {
  const char *name;
  Rows status, warnings;
  size_t maxRows;
  Rows rows;
};

TEST(OverlayLayout, StatusRowsShowAScreenfulOfWarnings) {
  const Rows status = {"0:01.000  1.2.3", "FPS 60"};
  const StatusCase cases[] = {
      {"NoWarnings", status, {}, 10, status},
      {"AllFit", status, {"w1", "w2"}, 4, {status[0], status[1], "w1", "w2"}},
      {"TheRestCounted",
       status,
       Rows(10000, "w"),
       5,
       {status[0], status[1], "w", "w",
        CUT + " and 9998 more warnings on standard error"}},
      {"OneLeft",
       status,
       {"w1", "w2", "w3"},
       4,
       {status[0], status[1], "w1", CUT + " and 2 more warnings on standard error"}},
      {"Singular",
       {},
       {"w1", "w2", std::string(100, 'x')},
       3,
       {"w1", "w2", CUT + " and 1 more warning on standard error"}},
      /* Only whole warnings: one that wraps onto more rows than are left
         waits with the rest. */
      {"WholeWarningsOnly",
       {},
       {"w1", std::string(100, 'x'), "w3"},
       3,
       {"w1", CUT + " and 2 more warnings on standard error"}},
      {"NoRoom", status, {"w1"}, 0, {}},
  };
  for (const StatusCase &c : cases)
    EXPECT_EQ(statusRows(c.status, c.warnings, 60, c.maxRows), c.rows) << c.name;
}

} // namespace
