/*
 * Reads the studio's command line into StudioArguments through OptionReader and builds the help
 * text. Each result of reader.next() is handled in turn, and the first error returns false with a
 * one-line reason. FOLDER and --start may each appear at most once, while --help and --no-vsync
 * may repeat.
 */
#include "studio/arguments.h"

#include "common/option_reader.h"

const char *const STUDIO_USAGE =
    "usage: quavermoth-studio [FOLDER] [--start TIME] [--no-vsync]\n";

static const char *const STUDIO_ABOUT =
    "\n"
    "Plays the show in FOLDER (default: the working directory) as quavermoth\n"
    "does: skript.lua, lowrider.mp3 and the images the script loads. When\n"
    "skript.lua or a loaded image changes on disk, the script is run afresh\n"
    "while the music goes on. Errors are reported and shown; the studio keeps\n"
    "running.\n"
    "\n"
    "  --start TIME  begin the music at TIME\n"
    "  --no-vsync    present as fast as possible, for measuring\n"
    "  --help        show this text\n"
    "\n";

static const char *const STUDIO_KEYS =
    "\n"
    "Keys: Space pause/play, Left/Right one bar back/forward, PageUp/PageDown\n"
    "8 bars back/forward, Home start, L loop the 8-bar section, R reload,\n"
    "Tab overlay, F11 fullscreen, Escape quit.\n";

// Joins the usage line, the description, the music time help and the keys, in that order.
std::string studioHelp() {
  return std::string(STUDIO_USAGE) + STUDIO_ABOUT + MUSIC_TIME_HELP + STUDIO_KEYS;
}

// The ids that reader.id() reports for each long option; 'h' is also the one short option.
enum { START = 's', NO_VSYNC = 'v', HELP = 'h' };

static const struct option LONG_OPTIONS[] = {
    {"start", required_argument, nullptr, START},
    {"no-vsync", no_argument, nullptr, NO_VSYNC},
    {"help", no_argument, nullptr, HELP},
    {nullptr, 0, nullptr, 0},
};

// Parses straight into args.start. A malformed TIME gets the list of accepted forms; any other
// error gets timeErrorText's wording for a default Tempo().
static bool readStart(const char *value, StudioArguments &args, std::string &error) {
  TimeError problem = parseMusicTime(value, args.start);
  if (problem == TimeError::NONE)
    return true;
  error = std::string("bad TIME '") + value + "' for --start: " +
          (problem == TimeError::MALFORMED ? std::string("use ") + MUSIC_TIME_FORMS
                                           : timeErrorText(problem, Tempo()));
  return false;
}

bool parseStudioArguments(int argc, char **argv, StudioArguments &args,
                          std::string &error) {
  OptionReader reader(argc, argv, "h", LONG_OPTIONS);
  bool haveFolder = false, haveStart = false;
  for (;;) {
    switch (reader.next()) {
    case OptionReader::END:
      // The end of input is success even when help was asked for, so the caller must check
      // args.help.
      return true;
    case OptionReader::OPERAND:
      // A second operand is an error, and the message names both folders.
      if (haveFolder) {
        error = "more than one FOLDER given ('" + args.folder + "' and '" +
                reader.value() + "')";
        return false;
      }
      args.folder = reader.value();
      haveFolder = true;
      break;
    case OptionReader::UNKNOWN:
      error = "unknown option '" + reader.name() + "'";
      return false;
    case OptionReader::AMBIGUOUS:
      error = "ambiguous option '" + reader.name() + "'";
      return false;
    case OptionReader::MISSING_VALUE:
      error = "option " + reader.name() + " needs a TIME"; /* --start alone has one */
      return false;
    case OptionReader::UNWANTED_VALUE:
      error = "option " + reader.name() + " takes no value";
      return false;
    case OptionReader::OPTION:
      if (reader.id() == HELP) {
        args.help = true;
      } else if (reader.id() == NO_VSYNC) {
        args.noVsync = true;
      } else {
        // A repeated --start is an error, while the flags may repeat.
        if (haveStart) {
          error = "option --start given twice";
          return false;
        }
        // On failure, readStart has already filled error.
        if (!readStart(reader.value(), args, error))
          return false;
        haveStart = true;
      }
      break;
    }
  }
}
