#include "studio/arguments.h"

#include <cstring>

const char *const STUDIO_USAGE = "usage: quavermoth-studio [FOLDER] [--start TIME]\n";

const char *const STUDIO_HELP =
    "usage: quavermoth-studio [FOLDER] [--start TIME]\n"
    "\n"
    "Plays the show in FOLDER (default: the working directory) as quavermoth\n"
    "does: skript.lua, lowrider.mp3 and the images the script loads. When\n"
    "skript.lua or a loaded image changes on disk, the script is run afresh\n"
    "while the music goes on. Errors are reported and shown; the studio keeps\n"
    "running.\n"
    "\n"
    "  --start TIME  begin the music at TIME: milliseconds (57000) or\n"
    "                m:ss.sss (0:57, 0:57.300)\n"
    "  --help        show this text\n"
    "\n"
    "Keys: Space pause/play, Left/Right one bar back/forward, PageUp/PageDown\n"
    "8 bars back/forward, Home start, L loop the 8-bar section, R reload,\n"
    "Tab overlay, F11 fullscreen, Escape quit.\n";

/* Digits only, at most max of them; the value through value. */
static bool parseDigits(const std::string &text, size_t maxDigits, uint64_t &value) {
  if (text.empty() || text.size() > maxDigits)
    return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool parseStudioTime(const std::string &text, uint32_t &ms) {
  uint64_t total = 0;
  size_t colon = text.find(':');
  if (colon == std::string::npos) {
    if (!parseDigits(text, 10, total))
      return false;
  } else {
    std::string seconds = text.substr(colon + 1), fraction;
    size_t dot = seconds.find('.');
    if (dot != std::string::npos) {
      fraction = seconds.substr(dot + 1);
      seconds.resize(dot);
      if (fraction.empty())
        return false;
    }
    uint64_t minutes, secs, frac = 0;
    if (!parseDigits(text.substr(0, colon), 6, minutes) || seconds.size() != 2 ||
        !parseDigits(seconds, 2, secs) || secs > 59 ||
        (!fraction.empty() && !parseDigits(fraction, 3, frac)))
      return false;
    for (size_t i = fraction.size(); i < 3; i++)
      frac *= 10; /* ".3" is 300 ms */
    total = (minutes * 60 + secs) * 1000 + frac;
  }
  if (total > UINT32_MAX)
    return false;
  ms = static_cast<uint32_t>(total);
  return true;
}

bool parseStudioArguments(int argc, char **argv, StudioArguments &args,
                          std::string &error) {
  bool haveFolder = false, haveStart = false;
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      args.help = true;
    } else if (std::strcmp(arg, "--start") == 0 ||
               std::strncmp(arg, "--start=", 8) == 0) {
      const char *value = arg[7] == '=' ? arg + 8 : nullptr;
      if (!value && i + 1 >= argc) {
        error = "option --start needs a TIME";
        return false;
      }
      if (!value)
        value = argv[++i];
      if (haveStart) {
        error = "option --start given twice";
        return false;
      }
      if (!parseStudioTime(value, args.startMs)) {
        error = std::string("bad TIME '") + value +
                "' for --start: use milliseconds or m:ss.sss";
        return false;
      }
      haveStart = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      error = std::string("unknown option '") + arg + "'";
      return false;
    } else if (haveFolder) {
      error = std::string("more than one FOLDER given ('") + args.folder + "' and '" +
              arg + "')";
      return false;
    } else {
      args.folder = arg;
      haveFolder = true;
    }
  }
  return true;
}
