/* Broken and odd input files for the robustness cases, made in the test from
   the small fixtures so that nothing large is kept in the tree. */
#ifndef QM_TESTS_E2E_ROBUST_INPUTS_H
#define QM_TESTS_E2E_ROBUST_INPUTS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"

namespace robust {

/* ulimit -v and AddressSanitizer's shadow memory do not mix. */
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ASAN = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UNDER_ASAN = true;
#else
constexpr bool UNDER_ASAN = false;
#endif
#else
constexpr bool UNDER_ASAN = false;
#endif

inline std::string fixtureBytes(const std::string &name) {
  std::ifstream file(e2e::fixturePath(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (!file)
    throw std::runtime_error("cannot read fixture " + name);
  return bytes.str();
}

/* The same bytes on every run and every platform: mt19937 is fully specified. */
inline std::string randomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char &c : bytes)
    c = static_cast<char>(generator() & 0xffu);
  return bytes;
}

inline void putLE(std::string &out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++)
    out += static_cast<char>((value >> (8 * i)) & 0xffu);
}

inline void putBE(std::string &out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; i--)
    out += static_cast<char>((value >> (8 * i)) & 0xffu);
}

/* Byte length of the MPEG-1 Layer III frame whose header starts at `at`, or
   0 if no such header is there. */
inline size_t mp3FrameLength(const std::string &mp3, size_t at) {
  static const int kbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                               112, 128, 160, 192, 224, 256, 320, 0};
  static const int rates[4] = {44100, 48000, 32000, 0};
  if (at + 4 > mp3.size())
    return 0;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(mp3[at + i]); };
  if (byte(0) != 0xff || (byte(1) & 0xfe) != 0xfa) /* sync, MPEG-1, Layer III */
    return 0;
  int bitrate = kbps[byte(2) >> 4], rate = rates[(byte(2) >> 2) & 3];
  if (bitrate == 0 || rate == 0)
    return 0;
  return static_cast<size_t>(144 * bitrate * 1000 / rate + ((byte(2) >> 1) & 1));
}

/* The file cut in the middle of its frame number `frame` (0 is the first). */
inline std::string truncatedMidFrame(const std::string &mp3, int frame) {
  size_t at = 0;
  for (int i = 0; i < frame; i++) {
    size_t length = mp3FrameLength(mp3, at);
    if (length == 0)
      throw std::runtime_error("not a plain MPEG-1 Layer III file");
    at += length;
  }
  return mp3.substr(0, at + mp3FrameLength(mp3, at) / 2);
}

/* An ID3v2.3 tag of about `size` bytes (one private frame full of 0xff, which
   a decoder that did not skip the tag would read as sync bits) before mp3. */
inline std::string withId3Tag(const std::string &mp3, uint32_t size) {
  std::string frame = "PRIV";
  putBE(frame, size, 4);
  frame += std::string(2, '\0');
  frame += "quavermoth";
  frame += '\0';
  frame += std::string(size - 11, '\xff');
  uint32_t body = static_cast<uint32_t>(frame.size());
  std::string tag = "ID3";
  tag += '\x03';
  tag += '\0';
  tag += '\0';
  for (int shift = 21; shift >= 0; shift -= 7) /* syncsafe: 7 bits a byte */
    tag += static_cast<char>((body >> shift) & 0x7fu);
  return tag + frame + mp3;
}

/* A 16-bit PCM WAV: a 440 Hz square wave, loud. */
inline std::string wavFile(int rate, int channels, int frames) {
  std::string samples;
  for (int i = 0; i < frames; i++)
    for (int c = 0; c < channels; c++)
      putLE(samples, (i / (rate / 880)) % 2 ? 0x4000u : 0xc000u, 2);
  std::string wav = "RIFF";
  putLE(wav, static_cast<uint32_t>(36 + samples.size()), 4);
  wav += "WAVEfmt ";
  putLE(wav, 16, 4);
  putLE(wav, 1, 2); /* PCM */
  putLE(wav, static_cast<uint32_t>(channels), 2);
  putLE(wav, static_cast<uint32_t>(rate), 4);
  putLE(wav, static_cast<uint32_t>(rate * channels * 2), 4);
  putLE(wav, static_cast<uint32_t>(channels * 2), 2);
  putLE(wav, 16, 2);
  wav += "data";
  putLE(wav, static_cast<uint32_t>(samples.size()), 4);
  return wav + samples;
}

/* A white width x height BMP, run-length coded (8 bits, two colours), so an
   8192 x 8192 image takes about half a megabyte. */
inline std::string whiteRleBmp(uint32_t width, uint32_t height) {
  std::string row;
  for (uint32_t left = width; left > 0;) {
    uint32_t run = left < 255 ? left : 255;
    row += static_cast<char>(run);
    row += '\x01'; /* palette entry 1: white */
    left -= run;
  }
  row += std::string("\0\0", 2); /* end of line */
  std::string pixels;
  pixels.reserve(row.size() * height + 2);
  for (uint32_t y = 0; y < height; y++)
    pixels += row;
  pixels += std::string("\0\1", 2); /* end of bitmap */
  const uint32_t offset = 14 + 40 + 8;
  std::string bmp = "BM";
  putLE(bmp, offset + static_cast<uint32_t>(pixels.size()), 4);
  putLE(bmp, 0, 4);
  putLE(bmp, offset, 4);
  putLE(bmp, 40, 4);
  putLE(bmp, width, 4);
  putLE(bmp, height, 4);
  putLE(bmp, 1, 2);
  putLE(bmp, 8, 2);
  putLE(bmp, 1, 4); /* BI_RLE8 */
  putLE(bmp, static_cast<uint32_t>(pixels.size()), 4);
  putLE(bmp, 2835, 4);
  putLE(bmp, 2835, 4);
  putLE(bmp, 2, 4);
  putLE(bmp, 2, 4);
  putLE(bmp, 0x00000000u, 4); /* black */
  putLE(bmp, 0x00ffffffu, 4); /* white */
  return bmp + pixels;
}

/* A path the show reads that is no regular file, made by a shell command in
   the show's folder before the program starts. */
struct NotRegularCase {
  std::string name;
  std::string make;
  std::string reason; /* the system's word for why it is not opened */
};

inline void PrintTo(const NotRegularCase &c, std::ostream *os) { *os << c.name; }

inline std::string caseName(const testing::TestParamInfo<NotRegularCase> &info) {
  return info.param.name;
}

/* A FIFO (which would wait for a writer for ever), a link to one, a
   directory, a device (which would never end) and a dangling link, each in
   the place of `file`. */
inline std::vector<NotRegularCase> notRegularFiles(const std::string &file) {
  return {
      {"Fifo", "mkfifo " + file, "Not a regular file"},
      {"LinkToFifo", "mkfifo pipe && ln -s pipe " + file, "Not a regular file"},
      {"Directory", "mkdir " + file, "Is a directory"},
      {"Device", "ln -s /dev/zero " + file, "Not a regular file"},
      {"DanglingLink", "ln -s nowhere " + file, "No such file or directory"},
  };
}

/* Runs the program after the case's command, in the same folder. */
inline std::vector<std::string> madeFirst(const NotRegularCase &c) {
  return {"/bin/sh", "-c", c.make + " && exec \"$0\""};
}

} // namespace robust

#endif
