/* The studio's command line; the TIME grammar itself is music time's. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/arguments.h"

namespace {

// Defaults are what an empty command line gives. Aggregate initialisation fills fields in order,
// so each case lists only the fields up to the last one it changes.
struct ArgsCase {
  std::vector<std::string> argv; /* after the program name */
  std::string error;             /* empty when the line is good */
  std::string folder = ".";
  std::string start = ""; /* as written */
  bool noVsync = false;
  bool help = false;
};

TEST(StudioArguments, FolderStartNoVsyncAndHelp) {
  const ArgsCase cases[] = {
      {{}, ""},
      {{"show"}, "", "show"},
      {{"show", "--start", "0:57"}, "", "show", "0:57"},
      {{"--start", "1500", "show"}, "", "show", "1500"},
      {{"--start=2:00"}, "", ".", "2:00"},
      {{"--start", "b17.3.2"}, "", ".", "b17.3.2"},
      {{"--sta", "b9"}, "", ".", "b9"}, /* a long option may be shortened */
      {{"--no-vsync"}, "", ".", "", true},
      {{"--no-vsync", "--no-vsync"}, "", ".", "", true},
      {{"--help"}, "", ".", "", false, true},
      {{"-h", "show"}, "", "show", "", false, true},
      {{"--", "--show"}, "", "--show"},
      {{"--no-vsync", "--", "-"}, "", "-", "", true},
      {{"--start"}, "option --start needs a TIME"},
      {{"--start", "soon"},
       "bad TIME 'soon' for --start: use milliseconds, m:ss.sss or bBAR.BEAT.SIXTEENTH"},
      {{"--start", "405:47.889"},
       "bad TIME '405:47.889' for --start: out of range (the music clock ends at "
       "405:47.888)"},
      {{"--start", "b17.1.5"},
       "bad TIME 'b17.1.5' for --start: use milliseconds, m:ss.sss or "
       "bBAR.BEAT.SIXTEENTH"},
      {{"--start", "1", "--start", "2"}, "option --start given twice"},
      {{"--start", "1", "--start=soon"}, "option --start given twice"},
      {{"--no-vsync=yes"}, "option --no-vsync takes no value"},
      {{"--loud"}, "unknown option '--loud'"},
      {{"--loud=3"}, "unknown option '--loud'"},
      {{"-x"}, "unknown option '-x'"},
      {{"a", "b"}, "more than one FOLDER given ('a' and 'b')"},
      {{"a", "--", "b"}, "more than one FOLDER given ('a' and 'b')"},
  };
  for (const ArgsCase &c : cases) {
    // The program name is prepended and argv is null-terminated, as main would receive it.
    // s.data() points into strings, which outlive the parse.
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
    // The case's words go into the trace, so a failure names the command line.
    std::string line;
    for (const std::string &s : c.argv)
      line += s + " ";
    SCOPED_TRACE(line);
    // A failing case is checked only for its exact message; a good one for all four results. start
    // is compared as written, not as a parsed time.
    ASSERT_EQ(ok, c.error.empty());
    if (!ok) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    EXPECT_EQ(args.folder, c.folder);
    EXPECT_EQ(args.start.text, c.start);
    EXPECT_EQ(args.noVsync, c.noVsync);
    EXPECT_EQ(args.help, c.help);
  }
}

TEST(StudioArguments, HelpNamesEveryOptionAndTheTimeForms) {
  std::string help = studioHelp();
  // The help text must begin with the usage line and then name each option, a description, both
  // example TIME forms and the keys section.
  EXPECT_EQ(help.compare(0, std::string(STUDIO_USAGE).size(), STUDIO_USAGE), 0);
  for (const char *part : {"--start TIME", "--no-vsync", "present as fast as possible",
                           "--help", "1:30.500", "b17.3.2", "Keys:"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

} // namespace
