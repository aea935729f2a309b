#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/arguments.h"

namespace {

struct TimeCase {
  const char *text;
  bool ok;
  uint32_t ms;
};

TEST(StudioTime, MillisecondsOrMinutesAndSeconds) {
  const TimeCase cases[] = {
      {"0", true, 0},
      {"57000", true, 57000},
      {"4294967295", true, 4294967295u},
      {"4294967296", false, 0}, /* beyond what the clock can hold */
      {"0:57", true, 57000},
      {"0:57.3", true, 57300},
      {"0:57.300", true, 57300},
      {"0:57.035", true, 57035},
      {"1:30.250", true, 90250},
      {"12:00", true, 720000},
      {"0:7", false, 0}, /* seconds take two digits */
      {"0:60", false, 0},
      {"0:57.", false, 0},
      {"0:57.3000", false, 0},
      {":57", false, 0},
      {"1:2:3", false, 0},
      {"", false, 0},
      {"-5", false, 0},
      {"5s", false, 0},
      {" 5", false, 0},
      {"0x10", false, 0},
  };
  for (const TimeCase &c : cases) {
    uint32_t ms = 12345;
    EXPECT_EQ(parseStudioTime(c.text, ms), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.text;
    }
  }
}

struct ArgsCase {
  std::vector<std::string> argv; /* after the program name */
  bool ok;
  std::string folder;
  uint32_t startMs;
  bool help;
  std::string error;
};

TEST(StudioArguments, FolderStartAndHelp) {
  const ArgsCase cases[] = {
      {{}, true, ".", 0, false, ""},
      {{"show"}, true, "show", 0, false, ""},
      {{"show", "--start", "0:57"}, true, "show", 57000, false, ""},
      {{"--start", "1500", "show"}, true, "show", 1500, false, ""},
      {{"--start=2:00"}, true, ".", 120000, false, ""},
      {{"--help"}, true, ".", 0, true, ""},
      {{"-h", "show"}, true, "show", 0, true, ""},
      {{"--start"}, false, "", 0, false, "option --start needs a TIME"},
      {{"--start", "soon"},
       false,
       "",
       0,
       false,
       "bad TIME 'soon' for --start: use milliseconds or m:ss.sss"},
      {{"--start", "1", "--start", "2"},
       false,
       "",
       0,
       false,
       "option --start given twice"},
      {{"--loud"}, false, "", 0, false, "unknown option '--loud'"},
      {{"-x"}, false, "", 0, false, "unknown option '-x'"},
      {{"a", "b"}, false, "", 0, false, "more than one FOLDER given ('a' and 'b')"},
  };
  for (const ArgsCase &c : cases) {
    std::vector<std::string> strings{"quavermoth-studio"};
    strings.insert(strings.end(), c.argv.begin(), c.argv.end());
    std::vector<char *> argv;
    for (std::string &s : strings)
      argv.push_back(s.data());
    argv.push_back(nullptr);
    StudioArguments args;
    std::string error;
    bool ok =
        parseStudioArguments(static_cast<int>(strings.size()), argv.data(), args, error);
    std::string name = strings.size() > 1 ? strings[1] : "(none)";
    ASSERT_EQ(ok, c.ok) << name;
    if (!ok) {
      EXPECT_EQ(error, c.error) << name;
      continue;
    }
    EXPECT_EQ(args.folder, c.folder) << name;
    EXPECT_EQ(args.startMs, c.startMs) << name;
    EXPECT_EQ(args.help, c.help) << name;
  }
}

} // namespace
