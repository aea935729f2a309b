/* The size an image file declares, read from its first bytes. */
#include "scene/image_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The reader handed to declaredImageSize copies count bytes at offset from the string behind
// source. It returns false, copying nothing, if any of them lies past the end. Testing offset
// first keeps size() - offset from wrapping.
bool readString(void *source, uint64_t offset, unsigned char *out, size_t count) {
  const std::string &bytes = *static_cast<const std::string *>(source);
  if (offset > bytes.size() || bytes.size() - offset < count)
    return false;
  bytes.copy(reinterpret_cast<char *>(out), count, offset);
  return true;
}

// Big-endian: the n low bytes of v, most significant first, so be(13, 4) gives 00 00 00 0D.
std::string be(uint32_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; i--)
    s += char((v >> (8 * i)) & 0xFF);
  return s;
}
// Little-endian counterpart, least significant byte first, as the BMP fields are written.
std::string le(uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; i++)
    s += char((v >> (8 * i)) & 0xFF);
  return s;
}

const std::string PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);
// Signature, a chunk length of 13, the chunk name, big-endian width and height, then five header
// bytes. Naming the chunk other than IHDR puts something else first.
std::string png(uint32_t w, uint32_t h, const char *chunk = "IHDR") {
  return PNG_SIGNATURE + be(13, 4) + chunk + be(w, 4) + be(h, 4) +
         std::string("\x08\x06\0\0\0", 5);
}
// File header with a pixel offset of 54, then an info header of headerSize. A size of 12 writes
// 16-bit width and height; any other size writes 32-bit ones.
std::string bmp(uint32_t headerSize, uint32_t w, uint32_t h) {
  std::string s = "BM" + le(0, 4) + le(0, 4) + le(54, 4) + le(headerSize, 4);
  return headerSize == 12 ? s + le(w, 2) + le(h, 2) + le(1, 2) + le(24, 2)
                          : s + le(w, 4) + le(h, 4) + le(1, 2) + le(24, 2);
}
// A marker segment whose two-byte length counts itself, so an empty payload gives length 2.
std::string segment(unsigned marker, const std::string &payload) {
  return std::string("\xFF") + char(marker) + be(uint32_t(payload.size() + 2), 2) +
         payload;
}
const std::string SOI("\xFF\xD8", 2);
// A frame header: precision 8, height before width, then one component.
std::string sof(unsigned marker, uint32_t w, uint32_t h) {
  return segment(marker,
                 "\x08" + be(h, 2) + be(w, 2) + std::string("\x01\x01\x11\x00", 4));
}

// The cut PNG stops at 22 bytes: 8 of signature, 4 of length, 4 of name and 4 of width leave it
// two bytes into the height. Top-down BMP heights come back as their magnitude.
TEST(DeclaredImageSize, Table) {
  const struct {
    const char *what;
    std::string bytes;
    bool known;
    uint32_t width, height;
  } cases[] = {
      {"PNG", png(30000, 20000), true, 30000, 20000},
      {"PNG, widest", png(0x7FFFFFFF, 1), true, 0x7FFFFFFF, 1},
      {"PNG without IHDR first", png(30000, 20000, "tEXt"), false, 0, 0},
      {"PNG cut in its header", png(30000, 20000).substr(0, 22), false, 0, 0},
      {"BMP", bmp(40, 20000, 3), true, 20000, 3},
      {"BMP drawn from the top", bmp(124, 5, uint32_t(-70000)), true, 5, 70000},
      {"BMP, the lowest height", bmp(40, 5, 0x80000000u), true, 5, 0x80000000u},
      {"BMP of OS/2", bmp(12, 40000, 7), true, 40000, 7},
      {"BMP of negative width", bmp(40, uint32_t(-5), 7), false, 0, 0},
      {"BMP with a header too short", bmp(8, 5, 7), false, 0, 0},
      {"JPEG, baseline", SOI + segment(0xE0, "JFIF") + sof(0xC0, 20000, 30), true, 20000,
       30},
      {"JPEG, progressive after tables",
       SOI + segment(0xDB, std::string(65, 'q')) + segment(0xC4, std::string(30, 'h')) +
           sof(0xC2, 640, 40000),
       true, 640, 40000},
      {"JPEG with fill bytes and a restart marker",
       SOI + "\xFF\xFF\xFF\xD0" + sof(0xC1, 17, 18), true, 17, 18},
      {"JPEG scan before any frame", SOI + segment(0xDA, "xx") + sof(0xC0, 1, 1), false,
       0, 0},
      {"JPEG with a broken length", SOI + std::string("\xFF\xE0\x00\x01", 4), false, 0,
       0},
      {"JPEG cut in its frame", (SOI + sof(0xC0, 20000, 30)).substr(0, 8), false, 0, 0},
      {"JPEG with no marker", SOI + "junk", false, 0, 0},
      {"GIF", "GIF89a" + le(20000, 2) + le(20000, 2) + std::string(20, '\0'), false, 0,
       0},
      {"empty", "", false, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.bytes;
    // An unknown size must also come back as 0 x 0.
    DeclaredSize size = declaredImageSize(readString, &bytes);
    EXPECT_EQ(size.known, c.known);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
}

/* A JPEG of nothing but empty segments is given up after a bounded walk. */
TEST(DeclaredImageSize, JpegWalkIsBounded) {
  // JPEG_SEGMENT_LIMIT empty comment segments, 4 bytes each, put the frame just past the bound. A
  // single one leaves it within reach.
  std::string bytes = SOI;
  for (int i = 0; i < JPEG_SEGMENT_LIMIT; i++)
    bytes += segment(0xFE, "");
  std::string after = bytes + sof(0xC0, 9, 9);
  EXPECT_FALSE(declaredImageSize(readString, &after).known);
  std::string within = SOI + segment(0xFE, "") + sof(0xC0, 9, 9);
  EXPECT_TRUE(declaredImageSize(readString, &within).known);
}

} // namespace
