/* How a capture ends when the show or its song does not go as planned: the
   show's output as it happens, a show that ends itself, a song shorter than
   it says or changed under the capture, a show without its Renderer. Each
   says what happened; only a capture that is whole is written. */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "audio/song_decoder.h"
#include "capture/frame_timing.h"
#include "capture_show.h"
#include "common/music_time.h"
#include "media_probe.h"
#include "robust_inputs.h"

namespace fs = std::filesystem;

namespace {

const char *const CALLBACKS = "function onFrame(r) end\nfunction onBeat(r) end\n"
                              "function onBeat16(r) end\n";

/* Waits (in wall time, only when something is wrong) for the test to answer
   by making a file. */
const char *const WAIT_FOR = R"(
local function waitFor(name)
  local limit = os.time() + 30
  while os.time() < limit do
    local f = io.open(name)
    if f then f:close() return end
  end
  error("no " .. name .. " in time")
end
)";

/* Any progress lines, then what is given (a regular expression). */
std::string afterProgress(const std::string &rest) {
  return "(quavermoth-capture: [0-9]+% [^\n]*\n)*" + rest;
}

std::string wrote(const std::string &out, const std::string &span, int frames, int fps) {
  return "quavermoth-capture: wrote " + out + ": " + span + " \\(" +
         std::to_string(frames) + " frames at " + std::to_string(fps) +
         " fps\\), [^\n]*\n";
}

/* The PNG files of the last run's frames folder, and its sound in frames. */
size_t framesWritten() {
  size_t n = 0;
  for (auto &e : fs::directory_iterator(capture::inRunDir("frames")))
    n += e.path().extension() == ".png";
  return n;
}
size_t soundWritten() {
  return media::probe(capture::inRunDir("frames/audio.wav"), false).samples.size() / 2;
}

void touch(const std::string &dir, const char *name) {
  e2e::writeFile(dir + "/" + name, "");
}

} // namespace

/* A pipe sees each line as it is printed, not only at the end. */
TEST(CaptureEndings, OutputReachesAPipeAsItIsPrinted) {
  e2e::Options options = capture::show(
      std::string("renderer = SLB.demo.Renderer()\n") + WAIT_FOR +
          "function onFrame(r) end\nfunction onBeat16(r) end\n"
          "function onBeat(r)\n  print('beat ' .. r:beat())\n"
          "  if r:beat() == 3 then waitFor('seen') print('seen') end\nend\n",
      "short.mp3", {"-o", "frames/", "--size", "16x16", "--fps", "10", "--to", "2000"});
  options.steps = {{"beat 3\n", [](const std::string &dir) { touch(dir, "seen"); }}};
  e2e::Run run = capture::run(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "GO!created renderer\nbeat 1\nbeat 2\nbeat 3\nseen\ndestroyed renderer\n");
}

/* os.exit with success ends the video before the frame that called it, as
   the player ends the show there; any other status fails the capture. */
TEST(CaptureEndings, TheShowEndingItselfEndsTheVideo) {
  for (const char *exit : {"os.exit()", "os.exit(0)", "os.exit(true)"}) {
    SCOPED_TRACE(exit);
    e2e::Options options =
        capture::show(std::string("renderer = SLB.demo.Renderer()\n") + CALLBACKS +
                          "local n = 0\nfunction onFrame(r) n = n + 1 if n == 6 then " +
                          exit + " end end\n",
                      "short.mp3", {"-o", "frames/", "--size", "16x16", "--fps", "10"});
    e2e::Run run = capture::run(options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "GO!created renderer\ndestroyed renderer\n");
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex(afterProgress(
                     "quavermoth-capture: the script ended the show at frame 5 "
                     "\\(music time 0:00\\.500\\): the video ends there\n" +
                     wrote("frames/", "0:00\\.500", 5, 10)))))
        << run.err;
    EXPECT_EQ(framesWritten(), 5u);
    EXPECT_EQ(soundWritten(), 22050u);
  }
  /* In the first frame there is no video to end. */
  e2e::Options options =
      capture::show(std::string("renderer = SLB.demo.Renderer()\n") + CALLBACKS +
                        "function onFrame(r) os.exit() end\n",
                    "short.mp3", {"-o", "show.mp4"});
  e2e::Run run = capture::run(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quavermoth-capture: the script ended the run at frame 0 (music "
                     "time 0:00.000); nothing was written to show.mp4\n");
  EXPECT_EQ(capture::folderEntries(), capture::inputsOf(options));
}

/* A damaged stretch can stop the decoding before the length a scan of the
   file's frames finds, or the decoding can go on past what stops the scan.
   Either way the video ends where the music does, as the player plays it,
   and a note says where that is when it is short of what the file
   announces. The stretches are random bytes over short.mp3 at 2.2 s. */
TEST(CaptureEndings, ASongThatStopsEarlyIsNamed) {
  struct Case {
    const char *name;
    size_t damage;
    uint64_t decodesAbout; /* seconds: 2 when the decoding stops there */
  } cases[] = {
      {"decoding and scan stop", 4096, 2},
      {"decoding stops, the scan goes on", 1000, 2},
      {"the scan stops, decoding goes on", 1500, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string song = robust::fixtureBytes("short.mp3");
    song.replace(24000, c.damage, robust::randomBytes(c.damage, 18));
    e2e::Options options = capture::show(
        std::string("renderer = SLB.demo.Renderer()\n") + CALLBACKS, "",
        {"-o", "frames/", "--size", "16x16", "--fps", "10", "--to", "0:06.000"});
    options.files["lowrider.mp3"] = song;
    e2e::Run run = capture::run(options);

    SongDecoder decoder; /* where the music ends, as the player plays it */
    ASSERT_TRUE(decoder.open((e2e::lastRunDir() + "/lowrider.mp3").c_str()));
    std::vector<int16_t> buffer(8192);
    uint64_t end = 0;
    while (size_t n = decoder.read(buffer.data(), 4096))
      end += n;
    ASSERT_EQ((end + 22050) / 44100, c.decodesAbout);
    uint64_t frames = framesBeforeSample(0, 10, end);
    std::string endTime = formatClock(clockMsAtSample(end));

    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::regex_match(
        run.err,
        std::regex(
            "quavermoth-capture: --to 0:06\\.000 is past the end of the song; "
            "stopping at " +
            endTime + "\nquavermoth-capture: lowrider\\.mp3 decodes to " + endTime +
            ", though it announces 0:05\\.000 \\(damaged or cut short\\?\\): "
            "the video ends where the music does\n" +
            afterProgress(wrote("frames/", "[0-9:.]+", static_cast<int>(frames), 10)))))
        << run.err;
    EXPECT_EQ(framesWritten(), frames);
  }
}

/* The song is read from the file that was opened: one written over in place
   spoils the capture, which then fails; a new file renamed over the name (an
   export) does not touch it. */
TEST(CaptureEndings, ASongChangedOnDiskFailsTheCapture) {
  struct Case {
    const char *name;
    void (*change)(const std::string &song);
    int status;
  } cases[] = {
      {"cut short in place",
       [](const std::string &song) { fs::resize_file(song, 10000); }, 1},
      {"replaced by a rename",
       [](const std::string &song) {
         fs::copy_file(e2e::fixturePath("sine.mp3"), song + ".new");
         fs::rename(song + ".new", song);
       },
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Options options =
        capture::show(std::string("renderer = SLB.demo.Renderer()\n") + WAIT_FOR +
                          "function onFrame(r) end\nfunction onBeat16(r) end\n"
                          "function onBeat(r)\n  print('beat ' .. r:beat())\n"
                          "  if r:beat() == 2 then waitFor('changed') end\nend\n",
                      "short.mp3", {"-o", "frames/", "--size", "16x16", "--fps", "10"});
    auto change = c.change;
    options.steps = {{"beat 2\n", [change](const std::string &dir) {
                        change(dir + "/lowrider.mp3");
                        touch(dir, "changed");
                      }}};
    e2e::Run run = capture::run(options);
    EXPECT_EQ(run.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(framesWritten(), 50u);
      continue;
    }
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex(afterProgress(
                     "quavermoth-capture: lowrider\\.mp3 changed on disk at frame 12 "
                     "\\(music time 0:01\\.200\\); nothing was written to frames/\n"))))
        << run.err;
    std::set<std::string> left = capture::inputsOf(options);
    left.insert("changed");
    EXPECT_EQ(capture::folderEntries(), left);
  }
}

/* Without a Renderer the callbacks never run: said in the studio's words,
   and what was drawn (black) is still written. */
TEST(CaptureEndings, AMissingRendererIsSaid) {
  struct Case {
    const char *name, *script, *out, *note;
  } cases[] = {
      {"none after the top level", "", "GO!",
       "no Renderer is alive after skript\\.lua ran, so onFrame, onBeat and onBeat16 "
       "are never called: construct one with SLB\\.demo\\.Renderer\\(\\) and keep it in "
       "a global"},
      {"collected while the show runs",
       "local r = SLB.demo.Renderer()\n"
       "local n = 0\nfunction onFrame() n = n + 1 if n == 3 then r = nil "
       "collectgarbage() end end\n",
       "GO!created renderer\ndestroyed renderer\n",
       "the Renderer was destroyed \\(kept only in a local and collected\\?\\), so the "
       "callbacks stop: keep it in a global"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Options options = capture::show(
        std::string("function onBeat() end\nfunction onBeat16() end\n") + c.script,
        "short.mp3", {"-o", "frames/", "--size", "16x16", "--fps", "10", "--to", "2000"});
    e2e::Run run = capture::run(options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(std::regex_match(
        run.err,
        std::regex(afterProgress("quavermoth-capture: " + std::string(c.note) + "\n" +
                                 afterProgress(wrote("frames/", "0:02\\.000", 20, 10))))))
        << run.err;
    EXPECT_EQ(framesWritten(), 20u);
  }
}
