/* The command-line reader both programs use: what each word becomes, in
   order, for the forms getopt_long takes and the mistakes it finds. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/option_reader.h"

namespace {

// "fps" and "from" share the prefix f, so "--f" is ambiguous while "--fr" picks from; only o (with
// a value) and q are short options, and the zero row ends the table as getopt_long requires.
const struct option LONG_OPTIONS[] = {
    {"output", required_argument, nullptr, 'o'},
    {"fps", required_argument, nullptr, 'f'},
    {"from", required_argument, nullptr, 'F'},
    {"quiet", no_argument, nullptr, 'q'},
    {nullptr, 0, nullptr, 0},
};

/* Every event of a command line, written as "option --fps=25". */
std::string events(std::vector<std::string> words) {
  // The reader skips the first word as the program name, as in a real argv.
  words.insert(words.begin(), "program");
  std::vector<char *> argv;
  // Pointers into the strings of words, which outlive the reader; the null at the end mirrors the
  // argv that main receives and is left out of the count.
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  OptionReader reader(static_cast<int>(words.size()), argv.data(), "o:q", LONG_OPTIONS);
  std::string out;
  for (;;) {
    OptionReader::Kind kind = reader.next();
    // Indexed by kind, so this list follows the order of Kind's values.
    static const char *const names[] = {"end",       "option",  "operand", "unknown",
                                        "ambiguous", "missing", "unwanted"};
    out += names[kind];
    if (kind == OptionReader::END)
      return out;
    if (kind == OptionReader::OPERAND)
      out += std::string(" ") + reader.value();
    else
      out += " " + reader.name();
    // An option with a value prints it after "=", even an empty one, which is how "--output="
    // shows as set but empty.
    if (kind == OptionReader::OPTION && reader.value())
      out += std::string("=") + reader.value();
    out += ", ";
    // Any other kind is a mistake and stops the reading, so those cases end with ", " and no
    // "end".
    if (kind != OptionReader::OPTION && kind != OptionReader::OPERAND)
      return out; /* a mistake ends the reading */
  }
}

TEST(OptionReader, WordsInOrder) {
  const struct {
    std::vector<std::string> words;
    const char *events;
  } cases[] = {
      {{}, "end"},
      {{"show"}, "operand show, end"},
      {{"-o", "a.mp4", "show", "--fps", "25"},
       "option -o=a.mp4, operand show, option --fps=25, end"},
      {{"-oa.mp4", "--fps=25", "--output="},
       "option -o=a.mp4, option --fps=25, "
       "option --output=, end"},
      {{"--out", "x", "--fr", "1"}, "option --output=x, option --from=1, end"},
      {{"-qo", "x"}, "option -q, option -o=x, end"},
      {{"-", "--", "-o", "--fps"}, "operand -, operand -o, operand --fps, end"},
      {{"-o", "-q"}, "option -o=-q, end"}, /* a value may start with a dash */
      {{"--loud"}, "unknown --loud, "},
      {{"--loud=3"}, "unknown --loud, "},
      {{"-x"}, "unknown -x, "},
      {{"-qx"}, "option -q, unknown -x, "},
      {{"--f", "3"}, "ambiguous --f, "},
      {{"--fps"}, "missing --fps, "},
      {{"show", "-o"}, "operand show, missing -o, "},
      {{"--quiet=yes"}, "unwanted --quiet, "},
      {{"--qu=yes"}, "unwanted --quiet, "},
  };
  for (const auto &c : cases) {
    std::string line;
    for (const std::string &w : c.words)
      line += w + " ";
    EXPECT_EQ(events(c.words), c.events) << line;
  }
}

// The first line stops inside the cluster "-qo"; the second reader must not resume there, or it
// would report something besides -q.
TEST(OptionReader, StartsAfreshOnEveryCommandLine) {
  EXPECT_EQ(events({"-qo"}), "option -q, missing -o, ");
  EXPECT_EQ(events({"-q"}), "option -q, end"); /* nothing left of the cluster */
}

} // namespace
