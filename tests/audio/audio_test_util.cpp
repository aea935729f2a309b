#include "audio_test_util.h"

#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string fixturePath(const std::string &name) {
  return std::string(QM_FIXTURES_DIR) + "/" + name;
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TempDir::TempDir() {
  char pattern[] = "/tmp/qm_audio_XXXXXX";
  if (!mkdtemp(pattern))
    throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

TempDir::~TempDir() {
  std::string command = "rm -rf '" + dir_ + "'";
  if (std::system(command.c_str()) != 0)
    std::fprintf(stderr, "could not remove %s\n", dir_.c_str());
}

std::vector<int16_t> referenceDecode(const std::string &path) {
  std::vector<int16_t> samples;
  mpg123_handle *mh = mpg123_new(nullptr, nullptr);
  if (!mh)
    return samples;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
    unsigned char buffer[16384];
    size_t done = 0;
    int result;
    do {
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
