/*
 * Reads the quavermoth-capture command line into CaptureArgs. parseCaptureArgs walks the options
 * with OptionReader, refuses a repeated option or a second folder, and stores each value through
 * readOption. Once all are read, check looks at the output kind, the size's parity and, when
 * neither end is in bars, the span. Bar positions keep their text until resolveCaptureTimes
 * converts them in the show's tempo and checks the span then. captureHelp joins the option text,
 * the music-time help and the notes.
 */
#include "capture/capture_args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "common/option_reader.h"
#include "video/out_path.h"

const char *const CAPTURE_USAGE =
    "usage: quavermoth-capture [FOLDER] -o OUT [--fps N] [--from TIME] [--to TIME] "
    "[--size WxH] [--quality Q]\n";

static const char *const CAPTURE_OPTIONS =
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
    "\n";

static const char *const CAPTURE_NOTES =
    "Frame k shows the show at music time FROM + k*1000/N ms. Nothing is left at\n"
    "OUT unless the whole capture succeeds. Progress goes to standard error; the\n"
    "show's own output (print, log) to standard output.\n";

std::string captureHelp() {
  return std::string(CAPTURE_OPTIONS) + MUSIC_TIME_HELP + CAPTURE_NOTES;
}

static bool parseInt(const std::string &text, long min, long max, long &value) {
  // A leading sign or space is refused up front because strtol would accept it; errno catches
  // overflow and a non-null *end catches trailing text, so "12x" fails.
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

static bool parseSize(const std::string &text, int &width, int &height) {
  // Splits at the first 'x', so "1920x1080" gives 1920 and 1080; a second 'x' stays in the height
  // text and fails parseInt, and each side must be at least 2.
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

/* Both ends in milliseconds: the span must not be empty. */
static bool checkSpan(const CaptureArgs &args, std::string &error) {
  // Without --to nothing is compared here, since the span runs to the song's end; equal ends count
  // as empty.
  if (args.hasTo && args.fromMs >= args.toMs) {
    error = "--from " + formatClock(args.fromMs) + " is not before --to " +
            formatClock(args.toMs);
    return false;
  }
  return true;
}

// The checks that need every option at once: -o given, its kind known, and an even size unless the
// output is PNG frames.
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
  // A bar position's milliseconds are not known until the show's tempo is, so the span is checked
  // here only when both ends are plain times and otherwise by resolveCaptureTimes.
  if (!args.from.inBars && !args.to.inBars && !checkSpan(args, error))
    return ArgsResult::BAD;
  return ArgsResult::RUN;
}

bool resolveCaptureTimes(CaptureArgs &args, const Tempo &tempo, std::string &error) {
  // The ends hold references into args, so the loop writes fromMs and toMs in place; plain times
  // keep the milliseconds readTime stored.
  struct End {
    const char *name;
    const MusicTime &time;
    uint32_t &ms;
  } ends[] = {{"--from", args.from, args.fromMs}, {"--to", args.to, args.toMs}};
  for (End &end : ends) {
    if (!end.time.inBars)
      continue;
    TimeError problem = musicTimeMs(end.time, tempo, end.ms);
    if (problem != TimeError::NONE) {
      error = std::string(end.name) + " " + end.time.text + ": " +
              timeErrorText(problem, tempo);
      return false;
    }
  }
  // Checked here as well, which covers mixed ends such as bars for --from and a clock time for
  // --to.
  return checkSpan(args, error);
}

// Only h and o appear in the short option string given to OptionReader; the other letters serve as
// ids for the long options.
enum {
  OUT = 'o',
  FPS = 'f',
  FROM = 'F',
  TO = 't',
  SIZE = 's',
  QUALITY = 'q',
  HELP = 'h'
};

static const struct option LONG_OPTIONS[] = {
    {"output", required_argument, nullptr, OUT},
    {"fps", required_argument, nullptr, FPS},
    {"from", required_argument, nullptr, FROM},
    {"to", required_argument, nullptr, TO},
    {"size", required_argument, nullptr, SIZE},
    {"quality", required_argument, nullptr, QUALITY},
    {"help", no_argument, nullptr, HELP},
    {nullptr, 0, nullptr, 0},
};

static bool readTime(const char *name, const std::string &value, MusicTime &time,
                     uint32_t &ms, std::string &error) {
  // Failures here are of syntax, so the default Tempo only shapes the message; for a bar position
  // the ms stored below is replaced by resolveCaptureTimes.
  TimeError problem = parseMusicTime(value, time);
  if (problem != TimeError::NONE) {
    error = std::string(name) + " " + value + ": " + timeErrorText(problem, Tempo());
    return false;
  }
  ms = time.ms;
  return true;
}

/* One option's value into args; false with the message in error. */
static bool readOption(int id, const std::string &value, CaptureArgs &args,
                       std::string &error, const std::string &name) {
  long n;
  // The default branch is QUALITY: HELP returns before readOption is called and the table has no
  // other id.
  switch (id) {
  case OUT:
    if (value.empty()) {
      error = name + ": OUT is empty";
      return false;
    }
    args.out = value;
    return true;
  case FPS:
    if (!parseInt(value, 1, CaptureArgs::MAX_FPS, n)) {
      error = "--fps " + value + ": must be a whole number from 1 to 240";
      return false;
    }
    args.fps = static_cast<int>(n);
    return true;
  case FROM:
    return readTime("--from", value, args.from, args.fromMs, error);
  case TO:
    // Set before the value is read, but a bad value ends the parse as BAD anyway.
    args.hasTo = true;
    return readTime("--to", value, args.to, args.toMs, error);
  case SIZE:
    // parseSize writes the size only on success, so the default stays otherwise.
    if (!parseSize(value, args.width, args.height)) {
      error = "--size " + value + ": must be WxH, from 2x2 to 7680x4320";
      return false;
    }
    return true;
  default:
    if (!parseInt(value, VideoSettings::MIN_QUALITY, VideoSettings::MAX_QUALITY, n)) {
      error = "--quality " + value + ": must be a whole number from 0 to 100";
      return false;
    }
    args.quality = static_cast<int>(n);
    return true;
  }
}

ArgsResult parseCaptureArgs(int argc, char **argv, CaptureArgs &args,
                            std::string &error) {
  OptionReader reader(argc, argv, "ho:", LONG_OPTIONS);
  bool hasFolder = false;
  // Holds the id of each option seen, so a repeat is refused and the presence of -o is known at
  // END.
  std::set<int> given;
  for (;;) {
    switch (reader.next()) {
    case OptionReader::END:
      return check(args, given.count(OUT) > 0, error);
    case OptionReader::OPERAND:
      if (hasFolder)
        return bad(error, "only one FOLDER, got '" + args.folder + "' and '" +
                              reader.value() + "'");
      args.folder = reader.value();
      hasFolder = true;
      break;
    case OptionReader::UNKNOWN:
      return bad(error, "unknown option " + reader.name());
    case OptionReader::AMBIGUOUS:
      return bad(error, "ambiguous option " + reader.name());
    case OptionReader::MISSING_VALUE:
      return bad(error, reader.name() + ": needs a value");
    case OptionReader::UNWANTED_VALUE:
      return bad(error, reader.name() + ": takes no value");
    case OptionReader::OPTION:
      // --help returns as soon as it is met, so later options are never examined; an error before
      // it still wins.
      if (reader.id() == HELP)
        return ArgsResult::HELP;
      if (!given.insert(reader.id()).second)
        return bad(error, reader.name() + ": given twice");
      if (!readOption(reader.id(), reader.value(), args, error, reader.name()))
        return ArgsResult::BAD;
      break;
    }
  }
}
