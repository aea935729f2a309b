/* What quavermoth-capture writes, read back with libavformat: the streams,
   bit-identical pictures on every run, flashes on the clicks they belong
   to, and the player's spectrum at each frame. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "audio/song_decoder.h"
#include "audio/spectrum.h"
#include "capture/frame_timing.h"
#include "capture_show.h"
#include "media_probe.h"

using capture::FLASH_SHOW;
using capture::MOVING_SHOW;

namespace {

/* The capture's own lines on standard error: a line a tenth, then the
   summary. */
std::string progressPattern(const std::string &out, const std::string &span, int frames,
                            int fps) {
  // Adds a progress line for a tenth only when the whole number of frames done, frames * tenth /
  // 10, grows past the previous tenth's count. For example, with 5 frames the 10% count is 0, the
  // same as before, so no line is added; the lines come at 20%, 40%, 60%, 80% and 100% (1/5
  // through 5/5).
  std::string p;
  for (int tenth = 1; tenth <= 10; tenth++)
    if (frames * tenth / 10 > frames * (tenth - 1) / 10)
      p += "quavermoth-capture: " + std::to_string(tenth * 10) + "% \\(" +
           std::to_string(frames * tenth / 10) + "/" + std::to_string(frames) +
           " frames, [0-9.]+x real time\\)\n";
  // The summary follows the last progress line: the span, the frame count and rate, then the size
  // in MB, the elapsed time as m:ss.mmm, and the speed, each matched loosely because they vary
  // between runs.
  return p + "quavermoth-capture: wrote " + out + ": " + span + " \\(" +
         std::to_string(frames) + " frames at " + std::to_string(fps) +
         " fps\\), [0-9.]+ MB in [0-9]+:[0-9]{2}\\.[0-9]{3} \\([0-9.]+x real time\\)\n";
}

// Averages every byte of the interleaved RGB data, so the result lies between 0 and 255;
// FlashesAreOnTheirClicks counts a picture as a flash when this is above 128.
double meanBrightness(const media::Picture &p) {
  double sum = 0;
  for (uint8_t v : p.rgb)
    sum += v;
  return sum / static_cast<double>(p.rgb.size());
}

/* Seconds of every click: the first loud sample after a quiet stretch. */
std::vector<double> clickTimes(const media::Media &m) {
  // Only the even indices are read, which is the left channel of the interleaved stereo samples.
  std::vector<double> times;
  // Index of the last loud sample seen. Because it starts at 0, a loud sample in the first tenth
  // of a second does not start a click.
  size_t quietSince = 0;
  for (size_t i = 0; i < m.samples.size() / 2; i++) {
    // A sample counts as loud when its magnitude is above 0.3.
    if (std::fabs(m.samples[2 * i]) > 0.3f) {
      // A new click needs more than a tenth of a second of quiet since the last loud sample, which
      // is 4410 samples at 44100 Hz; the louder samples inside one click only move quietSince
      // forward.
      if (i - quietSince > static_cast<size_t>(m.sampleRate / 10))
        times.push_back(m.audioStart + static_cast<double>(i) / m.sampleRate);
      quietSince = i;
    }
  }
  return times;
}

/* Images loaded, copied, collected and unloaded while frames are on their
   way to the drawing workers. */
const char *const CHANGING_SHOW = R"(
renderer = SLB.demo.Renderer()
local a, b = SLB.demo.Sprite(), SLB.demo.Sprite()
local frame = 0
function onFrame(r)
  if frame % 5 == 0 then a:load(frame % 10 == 0 and "halves.png" or "white.png") end
  if frame % 7 == 3 then b = SLB.copy(a) collectgarbage() end
  if frame % 11 == 10 then a:unload() end
  for i = 0, 5 do
    a:setPosRotScaleAlpha(100 + i * 300, 540, frame * 3 + i * 20, 4 + i, 0.8)
    a:render()
    b:setPosRotScaleAlpha(200 + i * 300, 300, -frame * 2, 3, 0.5)
    b:render()
  end
  frame = frame + 1
end
function onBeat(r) end
function onBeat16(r) end
)";

/* Every byte of a file, or of a folder's files in name order. */
std::string outputBytes(const std::string &path) {
  // Collects a single path, or every entry of a folder, so that both kinds of output can be
  // compared as one string.
  std::vector<std::string> files;
  if (std::filesystem::is_directory(path))
    for (auto &entry : std::filesystem::directory_iterator(path))
      files.push_back(entry.path().string());
  else
    files.push_back(path);
  // Directory iteration order is unspecified, so the names are sorted first; zero-padded PNG names
  // then come in frame order, followed by audio.wav.
  std::sort(files.begin(), files.end());
  std::string bytes;
  for (const std::string &file : files) {
    std::ifstream in(file, std::ios::binary);
    bytes += std::string(std::istreambuf_iterator<char>(in), {});
  }
  return bytes;
}

} // namespace

TEST(CaptureOutput, StreamsHaveTheRateSizeCodecsAndSpanAsked) {
  struct Case {
    const char *out, *probe, *audio;
    int fps;
    const char *size;
    int width, height;
    const char *videoCodec, *audioCodec;
    // Beats fall every 600 ms, and the first frame at or after 600 is logged: at 25 fps the frames
    // from 500 ms are 40 ms apart, giving 500, 540, 580, 620, so webm logs 620; at 30 fps and 10
    // fps a frame lands on 600 exactly.
    const char *beats; /* the log: each beat's first frame, from 500 ms on */
  } cases[] = {
      {"show.mp4", "show.mp4", "show.mp4", 30, "320x180", 320, 180, "h264", "aac",
       "beat 1 at 600\nbeat 2 at 1200\nbeat 3 at 1800\nbeat 4 at 2400\n"},
      {"show.webm", "show.webm", "show.webm", 25, "256x144", 256, 144, "vp9", "opus",
       "beat 1 at 620\nbeat 2 at 1220\nbeat 3 at 1820\nbeat 4 at 2420\n"},
      {"frames/", "frames/%06d.png", "frames/audio.wav", 10, "160x90", 160, 90, "png",
       "pcm_s16le", "beat 1 at 600\nbeat 2 at 1200\nbeat 3 at 1800\nbeat 4 at 2400\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.out);
    e2e::Options options =
        capture::show(MOVING_SHOW, "short.mp3",
                      {"-o", c.out, "--fps", std::to_string(c.fps), "--size", c.size,
                       "--from", "500", "--to", "0:02.500"},
                      {"halves_64x32.png"});
    e2e::Run run = capture::run(options);
    ASSERT_EQ(run.status, 0) << run.err;
    // The span from 500 ms to 2.5 s is 2 s, so 30 fps gives 60 frames.
    int frames = 2 * c.fps;
    EXPECT_EQ(run.out,
              std::string("GO!created renderer\n") + c.beats + "destroyed renderer\n");
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex(progressPattern(c.out, "0:02.000", frames, c.fps))))
        << run.err;
    // Cuts at the first slash, so "frames/" becomes "frames"; with no slash, find returns npos and
    // the whole name is kept.
    std::string outName = std::string(c.out).substr(0, std::string(c.out).find('/'));
    std::set<std::string> left = capture::inputsOf(options);
    left.insert(outName);
    EXPECT_EQ(capture::folderEntries(), left) << "no temporary is left";

    media::Media video = media::probe(capture::inRunDir(c.probe), false);
    ASSERT_EQ(video.error, "");
    EXPECT_EQ(video.videoCodec, c.videoCodec);
    EXPECT_EQ(video.width, c.width);
    EXPECT_EQ(video.height, c.height);
    EXPECT_EQ(video.pictures.size(), static_cast<size_t>(frames));
    // A sequence of 20 frames is named 000000 through 000019, so 000020 must not exist.
    bool sequence = std::string(c.out).back() == '/'; /* PNG files carry no rate */
    if (sequence) {
      EXPECT_EQ(std::filesystem::exists(capture::inRunDir("frames/000000.png")), true);
      EXPECT_EQ(std::filesystem::exists(capture::inRunDir("frames/000020.png")), false);
    } else {
      EXPECT_NEAR(video.fps, c.fps, 0.001);
      EXPECT_NEAR(video.videoDuration, 2.0, 1.0 / c.fps);
    }
    media::Media audio = media::probe(capture::inRunDir(c.audio), false);
    EXPECT_EQ(audio.audioCodec, c.audioCodec);
    EXPECT_EQ(audio.channels, 2);
    // Samples are interleaved stereo, so half their count is the number of sample frames; this is
    // divided by the rate to get seconds.
    double seconds = static_cast<double>(audio.samples.size() / 2) / audio.sampleRate;
    // Container audio may start at an offset, so audioStart is added; PNG sequences write a
    // separate WAV file that starts at 0. The tolerance is one frame.
    EXPECT_NEAR((sequence ? 0 : audio.audioStart) + seconds, 2.0, 1.0 / c.fps);
  }
}

/* The same file, byte for byte, however many workers draw: one, three, or
   as many as there are cores. */
TEST(CaptureOutput, CapturesAreBitIdenticalWhateverTheWorkers) {
  struct Case {
    const char *show, *out;
  } cases[] = {
      {MOVING_SHOW, "show.mp4"}, {MOVING_SHOW, "frames/"}, {CHANGING_SHOW, "frames/"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.out) + (c.show == MOVING_SHOW ? " moving" : " changing"));
    std::string probe = std::string(c.out) == "frames/" ? "frames/%06d.png" : c.out;
    std::vector<uint64_t> hashes[3];
    std::string bytes[3];
    // nullptr leaves QM_CAPTURE_WORKERS unset, so the third run uses the capture's default number
    // of workers.
    const char *workers[3] = {"1", "3", nullptr};
    for (int i = 0; i < 3; i++) {
      e2e::Options options = capture::show(
          c.show, "short.mp3", {"-o", c.out, "--size", "320x180", "--to", "1000"},
          {"halves_64x32.png", "white_8x8.png"});
      if (workers[i])
        options.env = {{"QM_CAPTURE_WORKERS", workers[i]}};
      e2e::Run run = capture::run(options);
      ASSERT_EQ(run.status, 0) << run.err;
      media::Media m = media::probe(capture::inRunDir(probe));
      // Sixty pictures for one second, up to --to 1000, means 60 frames per second when --fps is
      // not given.
      ASSERT_EQ(m.pictures.size(), 60u);
      for (const media::Picture &p : m.pictures)
        hashes[i].push_back(media::pictureHash(p));
      bytes[i] = outputBytes(capture::inRunDir(c.out));
    }
    // Comparing the decoded picture hashes and the raw file bytes separately shows whether a
    // mismatch comes from the pictures or only from the container or encoding.
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(hashes[0], hashes[2]);
    EXPECT_TRUE(bytes[0] == bytes[1] && bytes[0] == bytes[2]) << "the files differ";
    // Checks that the first and last frames differ, so identical runs cannot come from a picture
    // that never changes.
    EXPECT_NE(hashes[0].front(), hashes[0].back()) << "the show moves";
  }
}

/* Every flash lands on the frame the player's rule picks for its beat, and
   that frame's time is its click's time within half a frame. */
TEST(CaptureOutput, FlashesAreOnTheirClicks) {
  struct Case {
    const char *out;
    int fps;
    uint32_t from;
  } cases[] = {{"sync.mp4", 60, 0},
               {"sync.mp4", 25, 0},
               {"sync.mp4", 60, 1205},
               {"sync.webm", 60, 1205}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.out) + " at " + std::to_string(c.fps) + " fps from " +
                 std::to_string(c.from));
    e2e::Options options =
        capture::show(FLASH_SHOW, "clicks.mp3",
                      {"-o", c.out, "--fps", std::to_string(c.fps), "--from",
                       std::to_string(c.from), "--size", "64x36"},
                      {"white_8x8.png"});
    ASSERT_EQ(capture::run(options).status, 0);
    media::Media m = media::probe(capture::inRunDir(c.out));
    ASSERT_EQ(m.error, "");
    std::vector<double> flashes;
    for (size_t k = 0; k < m.pictures.size(); k++)
      if (meanBrightness(m.pictures[k]) > 128)
        flashes.push_back(m.pictures[k].time);
    /* Off a beat, the first frame's beat differs from 0: onBeat comes then. */
    if (c.from % 600 != 0) {
      ASSERT_FALSE(flashes.empty());
      EXPECT_EQ(flashes.front(), 0.0);
      flashes.erase(flashes.begin());
    }
    // Click times are relative to the capture's start, just like the flash times.
    std::vector<double> clicks = clickTimes(m);
    /* The click at 0 has no onBeat: the beat index starts there. */
    if (c.from == 0 && !clicks.empty() && clicks.front() < 0.001)
      clicks.erase(clicks.begin());
    // Each click must have exactly one flash, and at least three pairs are required so that the
    // check has something to compare.
    ASSERT_EQ(flashes.size(), clicks.size());
    ASSERT_GE(flashes.size(), 3u);
    for (size_t i = 0; i < flashes.size(); i++) {
      EXPECT_NEAR(flashes[i], clicks[i], 0.5 / c.fps) << "beat " << i;
      // Song time in ms rounded up to a 600 ms beat; subtracting 1 keeps a click that falls on a
      // beat from moving to the next one. For example, from 1205 with a click at 0.595 s: t =
      // 1800, so ceil(1799/600) = 3 and beatMs = 1800.
      double beatMs = 600.0 * std::ceil((c.from + clicks[i] * 1000 - 1) / 600.0);
      // The first frame at or after the beat: ceil((1800 - 1205) * 60 / 1000) = ceil(35.7) = 36,
      // which is 0.6 s at 60 fps.
      uint64_t expected =
          static_cast<uint64_t>(std::ceil((beatMs - c.from) * c.fps / 1000));
      EXPECT_NEAR(flashes[i], static_cast<double>(expected) / c.fps, 1e-6)
          << "beat " << i;
    }
  }
}

/* What the script reads from getFFT at a frame is Spectrum's result for the
   512 samples of the song centred on that frame's sample. */
TEST(CaptureOutput, SpectrumIsThePlayersForTheFramesSamples) {
  // Values are printed with %.9g, which keeps enough digits for strtof to read back the exact
  // float, so the later comparison can be exact.
  const char *script = R"(
renderer = SLB.demo.Renderer()
local frame = 0
function onFrame(r)
  if frame == 40 or frame == 77 then
    local values = {}
    for i = 0, 255 do values[#values + 1] = string.format("%.9g", r:getFFT(i)) end
    print(frame .. " " .. table.concat(values, " "))
  end
  frame = frame + 1
end
function onBeat(r) end
function onBeat16(r) end
)";
  // 1234 ms does not fall on a frame boundary of the song, so the frame's sample is counted from
  // an offset start.
  for (uint32_t from : {0u, 1234u}) {
    SCOPED_TRACE(from);
    e2e::Options options =
        capture::show(script, "short.mp3",
                      {"-o", "show.mp4", "--size", "64x36", "--from",
                       std::to_string(from), "--to", std::to_string(from + 1500)});
    e2e::Run run = capture::run(options);
    ASSERT_EQ(run.status, 0) << run.err;

    // Decodes the whole fixture into interleaved stereo int16 samples; read returns sample frames,
    // so 2 * n values are appended.
    SongDecoder file; /* the song as the clock counts it */
    ASSERT_TRUE(file.open(e2e::fixturePath("short.mp3").c_str()));
    std::vector<int16_t> song;
    int16_t buffer[4096 * 2];
    while (size_t n = file.read(buffer, 4096))
      song.insert(song.end(), buffer, buffer + 2 * n);
    Spectrum spectrum;
    // Skips the first line, "GO!created renderer", and the loop stops at "destroyed renderer".
    std::istringstream lines(run.out.substr(run.out.find('\n') + 1));
    int checked = 0;
    for (std::string line; std::getline(lines, line) && line != "destroyed renderer";) {
      std::istringstream words(line);
      uint64_t frame;
      words >> frame;
      // 60 is the frame rate used when no --fps is given.
      int64_t centre = static_cast<int64_t>(frameSample(from, 60, frame));
      float mono[Spectrum::SIZE], expected[Spectrum::BINS];
      // The window starts SIZE/2 samples before the centre, and samples outside the song become 0.
      // (L + R) / 65536 averages the two channels and scales the result into [-1, 1).
      for (int i = 0; i < Spectrum::SIZE; i++) {
        int64_t at = centre - Spectrum::SIZE / 2 + i;
        bool inside = at >= 0 && static_cast<size_t>(at) < song.size() / 2;
        mono[i] = inside ? static_cast<float>(song[2 * static_cast<size_t>(at)] +
                                              song[2 * static_cast<size_t>(at) + 1]) *
                               (1.0f / 65536.0f)
                         : 0.0f;
      }
      spectrum.compute(mono, expected);
      for (int k = 0; k < Spectrum::BINS; k++) {
        std::string value;
        words >> value;
        // Exact float equality: the capture's spectrum must match Spectrum::compute bit for bit.
        ASSERT_EQ(std::strtof(value.c_str(), nullptr), expected[k])
            << "frame " << frame << " bin " << k;
      }
      checked++;
    }
    // Frames 40 and 77 both fall within the 1.5 s span, which is 90 frames at 60 fps, so exactly
    // two lines are checked.
    EXPECT_EQ(checked, 2);
  }
}
