/*
 * Helpers for the audio tests. They cover fixture paths and raw file input and output, a temporary
 * directory that is removed on destruction, a reference MP3 decode through mpg123, test tones and
 * a reference spectrum, and splitIntoPieces, which checks that a 16-bit stereo recording is made
 * only of runs of a song and silence. Others count the process's threads through /proc and steer
 * SDL's audio output through environment variables, including the disk driver's file, which
 * readRecording reads back.
 */
#include "audio_test_util.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <dirent.h>

#include "audio/bass.h"
#include "audio/spectrum.h"

// QM_FIXTURE_DIR must be defined at build time as a string.
std::string fixturePath(const std::string &name) {
  return std::string(QM_FIXTURE_DIR) + "/" + name;
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened yields an empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TempDir::TempDir() {
  // mkdtemp overwrites the XXXXXX in place, which is why the pattern is a writable array.
  char pattern[] = "/tmp/qm_audio_XXXXXX";
  if (!mkdtemp(pattern))
    throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

TempDir::~TempDir() {
  // The path is single-quoted for the shell. A failure only prints a warning, so the destructor
  // never throws.
  std::string command = "rm -rf '" + dir_ + "'";
  if (std::system(command.c_str()) != 0)
    std::fprintf(stderr, "could not remove %s\n", dir_.c_str());
}

std::vector<int16_t> referenceDecode(const std::string &path) {
  std::vector<int16_t> samples;
  mpg123_handle *mh = mpg123_new(nullptr, nullptr);
  if (!mh)
    return samples;
  // MPG123_QUIET keeps mpg123 from printing messages of its own.
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
    unsigned char buffer[16384];
    size_t done = 0;
    int result;
    do {
      // done counts bytes, which are read here as 16-bit samples. NEW_FORMAT only reports the
      // stream's format, so reading goes on after it; any other result ends the loop once its
      // bytes have been kept.
      result = mpg123_read(mh, buffer, sizeof buffer, &done);
      const int16_t *s = reinterpret_cast<const int16_t *>(buffer);
      samples.insert(samples.end(), s, s + done / 2);
    } while (result == MPG123_OK || result == MPG123_NEW_FORMAT);
    mpg123_close(mh);
  }
  mpg123_delete(mh);
  return samples;
}

std::vector<float> sine(double frequency, double amplitude, int count) {
  const double pi = 3.14159265358979323846;
  std::vector<float> out(static_cast<size_t>(count));
  for (int i = 0; i < count; i++)
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * i / 44100.0));
  return out;
}

std::vector<float> referenceSpectrum(const std::vector<int16_t> &song, int64_t heard) {
  int64_t frames = static_cast<int64_t>(song.size() / 2);
  std::vector<float> window(Spectrum::SIZE), out(Spectrum::BINS);
  for (int i = 0; i < Spectrum::SIZE; i++) {
    // The window covers frames heard - SIZE/2 through heard + SIZE/2 - 1 and is zero outside the
    // song.
    int64_t f = heard - Spectrum::SIZE / 2 + i;
    // (L + R) / 65536 is the mean of the two channels divided by 32768, which lies in [-1, 1).
    window[i] = f < 0 || f >= frames ? 0.0f : (song[2 * f] + song[2 * f + 1]) / 65536.0f;
  }
  Spectrum spectrum;
  spectrum.compute(window.data(), out.data());
  return out;
}

static bool silentFrame(const std::vector<int16_t> &s, size_t frame) {
  return s[2 * frame] == 0 && s[2 * frame + 1] == 0;
}

static bool sameFrames(const std::vector<int16_t> &a, size_t at,
                       const std::vector<int16_t> &b, size_t bt, size_t n) {
  for (size_t i = 0; i < 2 * n; i++)
    if (a[2 * at + i] != b[2 * bt + i])
      return false;
  return true;
}

/* Frames from recorded frame `at` on that go on as the song from `from`. */
static size_t matchingRun(const std::vector<int16_t> &recording, size_t at,
                          const std::vector<int16_t> &song, size_t from) {
  // Stops at the first frame that differs or at the end of either vector.
  size_t frames = 0;
  while (from + frames < song.size() / 2 && at + frames < recording.size() / 2 &&
         sameFrames(recording, at + frames, song, from + frames, 1))
    frames++;
  return frames;
}

bool splitIntoPieces(const std::vector<int16_t> &recording,
                     const std::vector<int16_t> &song, const std::vector<int64_t> &starts,
                     std::vector<Piece> *pieces, std::string *message) {
  const size_t recorded = recording.size() / 2, songFrames = song.size() / 2;
  /* Enough to tell a piece from silence that happens to match. */
  const size_t probe = 32;
  size_t at = 0, next = 0, silent = 0;
  pieces->clear();
  // Compares probe frames, or fewer near the song's end, of the recording at `at` with the song
  // from `from`; it is false past the song's end or the recording's end.
  auto goesOn = [&](size_t from) {
    size_t n = std::min(probe, songFrames - from);
    return n > 0 && at + n <= recorded && sameFrames(recording, at, song, from, n);
  };
  for (int64_t wanted : starts) {
    // A negative start means this piece follows straight on from where the last one stopped.
    size_t start = wanted < 0 ? next : static_cast<size_t>(wanted);
    // Until the wanted piece begins, each recorded frame must be silence or the previous piece
    // carrying on.
    while (at < recorded && !goesOn(start)) {
      /* An underrun: silence, then the same piece goes on. */
      if (!pieces->empty() && next != start && goesOn(next)) {
        size_t frames = matchingRun(recording, at, song, next);
        pieces->back().frames += frames;
        at += frames;
        next += frames;
        silent = 0;
        continue;
      }
      if (!silentFrame(recording, at)) {
        *message = "sound at recorded frame " + std::to_string(at) +
                   " where song frame " + std::to_string(start) + " should begin";
        return false;
      }
      at++;
      silent++;
    }
    if (at >= recorded) {
      *message = "song frame " + std::to_string(start) + " never recorded";
      return false;
    }
    size_t frames = matchingRun(recording, at, song, start);
    // The fields are given in order: start, matched frames, and silent frames skipped just before
    // the piece; silence before an underrun resume was already reset.
    pieces->push_back(Piece{start, frames, silent});
    silent = 0;
    at += frames;
    next = start + frames;
  }
  /* The last piece may go on after underruns too; then only silence. */
  while (at < recorded) {
    // After the last listed piece, only its own continuation or silence may appear.
    if (goesOn(next)) {
      size_t frames = matchingRun(recording, at, song, next);
      pieces->back().frames += frames;
      at += frames;
      next += frames;
    } else if (!silentFrame(recording, at)) {
      *message = "sound after the last piece at recorded frame " + std::to_string(at);
      return false;
    } else {
      at++;
    }
  }
  return true;
}

int threadCount() {
  int n = 0;
  // Each entry in /proc/self/task is one thread, and entries starting with a dot are skipped. The
  // result is 0 where the directory cannot be opened.
  if (DIR *dir = opendir("/proc/self/task")) {
    while (dirent *entry = readdir(dir))
      if (entry->d_name[0] != '.')
        n++;
    closedir(dir);
  }
  return n;
}

const char *const NO_SUCH_DRIVER = "no_such_driver";

// The final 1 replaces any value that was already set.
void useDriver(const char *name) { setenv("SDL_AUDIODRIVER", name, 1); }

void useDiskDriver(const std::string &file, const char *delayMs) {
  useDriver("disk");
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", delayMs, 1);
}

std::vector<int16_t> readRecording(const std::string &file) {
  std::string bytes = readFile(file);
  // An odd trailing byte is dropped. The copy is skipped when empty, since data() may then be
  // null.
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!samples.empty())
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

void resetAudio() {
  // Frees BASS, then clears every variable that useDriver and useDiskDriver set.
  BASS_Free();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
}

// An empty vector counts as all zero.
bool allZero(const std::vector<float> &values) {
  for (float x : values)
    if (x != 0.0f)
      return false;
  return true;
}
