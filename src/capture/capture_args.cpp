#include "capture/capture_args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "video/out_path.h"

const char *const CAPTURE_USAGE =
    "usage: quavermoth-capture [FOLDER] -o OUT [--fps N] [--from TIME] [--to TIME] "
    "[--size WxH] [--quality Q]\n";

const char *const CAPTURE_HELP =
    "Renders the show in FOLDER (skript.lua and lowrider.mp3; default: the current\n"
    "folder) frame by frame on the music's clock and writes it with its music.\n"
    "\n"
    "  -o OUT         the output; its end picks the format:\n"
    "                   .mp4   H.264 video and AAC sound\n"
    "                   .webm  VP9 video and Opus sound\n"
    "                   DIR/   numbered PNG frames (000000.png, ...) and audio.wav\n"
    "  --fps N        frames per second, 1 to 240 (default 60)\n"
    "  --from TIME    start in the song (default 0:00.000)\n"
    "  --to TIME      end in the song, not included (default: the song's end)\n"
    "  --size WxH     picture size; the show is drawn at 1920x1080 and scaled\n"
    "                 (default 1920x1080; even numbers for .mp4 and .webm)\n"
    "  --quality Q    0 (smallest file) to 100 (best picture), default 85;\n"
    "                 PNG frames are always lossless\n"
    "  --help         this text\n"
    "\n"
    "TIME is milliseconds (90500) or minutes:seconds (1:30.5, 1:30.500).\n"
    "Frame k shows the show at music time FROM + k*1000/N ms. Nothing is left at\n"
    "OUT unless the whole capture succeeds. Progress goes to standard error; the\n"
    "show's own output (print, log) to standard output.\n";

static bool parseInt(const std::string &text, long min, long max, long &value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
    return false;
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno || *end || v < min || v > max)
    return false;
  value = v;
  return true;
}

static bool allDigits(const std::string &s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

bool parseTime(const std::string &text, uint32_t &ms) {
  const unsigned long limit = 24347888; /* the clock's whole range */
  size_t colon = text.find(':');
  if (colon == std::string::npos) {
    if (!allDigits(text) || text.size() > 9)
      return false;
    unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
    if (v > limit)
      return false;
    ms = static_cast<uint32_t>(v);
    return true;
  }
  std::string minutes = text.substr(0, colon), rest = text.substr(colon + 1);
  size_t dot = rest.find('.');
  std::string seconds = rest.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : rest.substr(dot + 1);
  if (!allDigits(minutes) || minutes.size() > 6 || seconds.size() != 2 ||
      !allDigits(seconds) || (dot != std::string::npos && !allDigits(fraction)) ||
      fraction.size() > 3)
    return false;
  unsigned long s = std::strtoul(seconds.c_str(), nullptr, 10);
  if (s > 59)
    return false;
  while (fraction.size() < 3)
    fraction += '0';
  unsigned long v = std::strtoul(minutes.c_str(), nullptr, 10) * 60000 + s * 1000 +
                    std::strtoul(fraction.c_str(), nullptr, 10);
  if (v > limit)
    return false;
  ms = static_cast<uint32_t>(v);
  return true;
}

std::string formatTime(uint64_t ms) {
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%02u.%03u",
                static_cast<unsigned long long>(ms / 60000),
                static_cast<unsigned>(ms / 1000 % 60), static_cast<unsigned>(ms % 1000));
  return text;
}

static bool parseSize(const std::string &text, int &width, int &height) {
  size_t x = text.find('x');
  long w, h;
  if (x == std::string::npos ||
      !parseInt(text.substr(0, x), 2, CaptureArgs::MAX_WIDTH, w) ||
      !parseInt(text.substr(x + 1), 2, CaptureArgs::MAX_HEIGHT, h))
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

static ArgsResult bad(std::string &error, const std::string &text) {
  error = text;
  return ArgsResult::BAD;
}

static ArgsResult check(const CaptureArgs &args, bool hasOut, std::string &error) {
  if (!hasOut)
    return bad(error, "missing -o OUT");
  OutKind kind = outKindOf(args.out);
  if (kind == OutKind::UNKNOWN)
    return bad(error, args.out + ": unknown extension (use .mp4, .webm, or a folder "
                                 "ending in /)");
  if (kind != OutKind::FRAMES && (args.width % 2 || args.height % 2))
    return bad(error, "--size " + std::to_string(args.width) + "x" +
                          std::to_string(args.height) +
                          ": .mp4 and .webm need even "
                          "numbers");
  if (args.hasTo && args.fromMs >= args.toMs)
    return bad(error, "--from " + formatTime(args.fromMs) + " is not before --to " +
                          formatTime(args.toMs));
  return ArgsResult::RUN;
}

static bool takesValue(const std::string &name) {
  for (const char *option :
       {"-o", "--output", "--fps", "--from", "--to", "--size", "--quality"})
    if (name == option)
      return true;
  return false;
}

ArgsResult parseCaptureArgs(int argc, char **argv, CaptureArgs &args,
                            std::string &error) {
  bool hasOut = false, hasFolder = false, optionsEnd = false;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
      if (hasFolder)
        return bad(error, "only one FOLDER, got '" + args.folder + "' and '" + arg + "'");
      args.folder = arg;
      hasFolder = true;
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--help" || arg == "-h")
      return ArgsResult::HELP;
    /* "--name=value" or "--name value", as the GNU tools take them. */
    std::string name = arg, value;
    size_t equals = arg.find('=');
    bool inlineValue = arg.compare(0, 2, "--") == 0 && equals != std::string::npos;
    if (inlineValue) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (!takesValue(name))
      return bad(error, "unknown option " + name);
    if (!inlineValue) {
      if (i + 1 >= argc)
        return bad(error, name + ": needs a value");
      value = argv[++i];
    }
    long n;
    if (name == "-o" || name == "--output") {
      if (value.empty())
        return bad(error, name + ": OUT is empty");
      args.out = value;
      hasOut = true;
    } else if (name == "--fps") {
      if (!parseInt(value, 1, CaptureArgs::MAX_FPS, n))
        return bad(error, "--fps " + value + ": must be a whole number from 1 to 240");
      args.fps = static_cast<int>(n);
    } else if (name == "--from") {
      if (!parseTime(value, args.fromMs))
        return bad(error, "--from " + value + ": not a time (milliseconds or m:ss.sss)");
    } else if (name == "--to") {
      if (!parseTime(value, args.toMs))
        return bad(error, "--to " + value + ": not a time (milliseconds or m:ss.sss)");
      args.hasTo = true;
    } else if (name == "--size") {
      if (!parseSize(value, args.width, args.height))
        return bad(error, "--size " + value + ": must be WxH, from 2x2 to 7680x4320");
    } else {
      if (!parseInt(value, VideoSettings::MIN_QUALITY, VideoSettings::MAX_QUALITY, n))
        return bad(error,
                   "--quality " + value + ": must be a whole number from 0 to 100");
      args.quality = static_cast<int>(n);
    }
  }
  return check(args, hasOut, error);
}
