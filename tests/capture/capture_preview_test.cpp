/* What the capture writes is what the player shows: a fixed scene of turned,
   scaled and faded sprites, saved by the player through qmtest and captured
   to PNG frames, equal pixel for pixel, with the renderer the player gets
   under X, with no display at all, and with the software one. */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "capture_show.h"
#include "media_probe.h"

namespace fs = std::filesystem;

namespace {

/* Xvfb of the player's size, on the first free display number. */
struct VirtualDisplay {
  pid_t pid = -1;
  std::string name;

  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
             "-nolisten", "tcp", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    /* "N\n" once it listens, in two writes: closing before the second one
       would end the server (it cannot write the line end). */
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty())
      name = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

/* The same picture every frame; QM_SAVE, when set, is where the player saves
   its third frame before it ends. */
const char *const SCENE = R"(
local qmtest = require "qmtest"
renderer = SLB.demo.Renderer()
local halves, white = SLB.demo.Sprite(), SLB.demo.Sprite()
halves:load("halves.png")
white:load("white.png")
local frame = 0
function onFrame(r)
  for i = 0, 239 do
    local s = i % 3 == 0 and white or halves
    s:setPosRotScaleAlpha((i * 97.37) % 1920, (i * 53.11) % 1080, i * 13.7,
                          0.4 + (i % 9) * 0.77, 0.15 + (i % 6) * 0.17)
    s:render()
  end
  frame = frame + 1
  if frame == 3 and os.getenv("QM_SAVE") then
    qmtest.save(os.getenv("QM_SAVE"))
    qmtest.escape()
  end
end
function onBeat(r) end
function onBeat16(r) end
)";

const std::vector<std::string> IMAGES = {"halves_64x32.png", "white_8x8.png"};

/* The pixels of a binary PPM as 8-bit RGB. */
std::vector<uint8_t> readPpm(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  file >> magic >> w >> h >> max;
  file.get();
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  file.read(reinterpret_cast<char *>(rgb.data()),
            static_cast<std::streamsize>(rgb.size()));
  return magic == "P6" && w == 1920 && h == 1080 && file ? rgb : std::vector<uint8_t>();
}

size_t differing(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i += 3)
    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}

struct Where {
  const char *name;
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> unset;
};

} // namespace

TEST(CapturePreview, FramesAreThePlayersPixels) {
  VirtualDisplay x;
  ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";
  std::string pattern = (fs::temp_directory_path() / "qm-preview-XXXXXX").string();
  std::string saved = mkdtemp(pattern.data());
  std::vector<std::string> noDriver = {"SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"};
  std::vector<std::string> nothing = {"SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "DISPLAY",
                                      "WAYLAND_DISPLAY"};
  struct Case {
    Where player, capture;
  } cases[] = {
      {{"player under X", {{"DISPLAY", x.name}}, noDriver},
       {"capture under X", {{"DISPLAY", x.name}}, noDriver}},
      {{"player under X", {{"DISPLAY", x.name}}, noDriver},
       {"capture with no display", {}, nothing}},
      {{"player, software renderer",
        {{"DISPLAY", x.name}, {"SDL_RENDER_DRIVER", "software"}},
        {"SDL_VIDEODRIVER"}},
       {"capture, software renderer",
        {{"DISPLAY", x.name}, {"SDL_RENDER_DRIVER", "software"}},
        {"SDL_VIDEODRIVER"}}},
      {{"player, dummy driver", {}, {}}, {"capture, dummy driver", {}, {}}},
  };
  std::vector<uint8_t> underX, dummy;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.player.name) + " / " + c.capture.name);
    e2e::Options player = capture::show(SCENE, "short.mp3", {}, IMAGES);
    player.program = QM_PLAYER_PATH;
    std::string ppm = saved + "/player.ppm";
    player.env = c.player.env;
    player.env.push_back({"QM_SAVE", ppm});
    player.unset = c.player.unset;
    capture::withoutLeakCheck(player);
    e2e::Run shown = capture::run(player);
    ASSERT_EQ(shown.status, 0) << "DISPLAY " << x.name << "\n" << shown.out;
    std::vector<uint8_t> expected = readPpm(ppm);
    ASSERT_FALSE(expected.empty());

    e2e::Options options =
        capture::show(SCENE, "short.mp3", {"-o", "frames/", "--to", "60"}, IMAGES);
    options.env = c.capture.env;
    options.unset = c.capture.unset;
    capture::withoutLeakCheck(options);
    e2e::Run run = capture::run(options);
    ASSERT_EQ(run.status, 0) << run.err;
    media::Media frames = media::probe(capture::inRunDir("frames/%06d.png"));
    ASSERT_EQ(frames.pictures.size(), 4u);
    EXPECT_EQ(differing(frames.pictures[2].rgb, expected), 0u);
    if (c.player.env.size() == 1)
      underX = expected;
    if (c.player.env.empty())
      dummy = expected;
  }
  fs::remove_all(saved);
  /* The cases tell renderers apart: GL on X does not draw as SDL's software. */
  EXPECT_GT(differing(underX, dummy), 10000u);
}
