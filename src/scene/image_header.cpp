#include "scene/image_header.h"

#include <cstring>

static uint32_t bigEndian(const unsigned char *b, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; i++)
    v = v << 8 | b[i];
  return v;
}

static uint32_t littleEndian(const unsigned char *b, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; i--)
    v = v << 8 | b[i];
  return v;
}

static const DeclaredSize UNKNOWN = {false, 0, 0};

/* The signature, then the IHDR chunk, which must come first. */
static DeclaredSize pngSize(const unsigned char *head) {
  if (std::memcmp(head + 12, "IHDR", 4) != 0)
    return UNKNOWN;
  return DeclaredSize{true, bigEndian(head + 16, 4), bigEndian(head + 20, 4)};
}

/* BITMAPCOREHEADER (12 bytes) has 16-bit sizes; the later headers signed
   32-bit ones, a negative height meaning rows from the top. */
static DeclaredSize bmpSize(const unsigned char *head) {
  uint32_t headerSize = littleEndian(head + 14, 4);
  if (headerSize == 12)
    return DeclaredSize{true, littleEndian(head + 18, 2), littleEndian(head + 20, 2)};
  if (headerSize < 16)
    return UNKNOWN;
  int64_t width = static_cast<int32_t>(littleEndian(head + 18, 4));
  int64_t height = static_cast<int32_t>(littleEndian(head + 22, 4));
  if (width < 0)
    return UNKNOWN;
  return DeclaredSize{true, static_cast<uint32_t>(width),
                      static_cast<uint32_t>(height < 0 ? -height : height)};
}

/* Walks the segments after SOI up to the first start-of-frame marker. */
static DeclaredSize jpegSize(ReadAt read, void *source) {
  uint64_t at = 2;
  unsigned char m[4];
  for (int segment = 0; segment < JPEG_SEGMENT_LIMIT; segment++) {
    if (!read(source, at, m, 2) || m[0] != 0xFF)
      return UNKNOWN;
    unsigned marker = m[1];
    if (marker == 0xFF) { /* fill byte */
      at += 1;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { /* no length */
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) /* image end or scan: no frame seen */
      return UNKNOWN;
    if (!read(source, at + 2, m + 2, 2))
      return UNKNOWN;
    uint32_t length = bigEndian(m + 2, 2);
    if (length < 2)
      return UNKNOWN;
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                 marker != 0xCC;
    if (frame) { /* precision, height, width */
      unsigned char f[5];
      if (length < 7 || !read(source, at + 4, f, 5))
        return UNKNOWN;
      return DeclaredSize{true, bigEndian(f + 3, 2), bigEndian(f + 1, 2)};
    }
    at += 2 + length;
  }
  return UNKNOWN;
}

DeclaredSize declaredImageSize(ReadAt read, void *source) {
  static const unsigned char PNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char head[26];
  if (read(source, 0, head, 24) && std::memcmp(head, PNG, 8) == 0)
    return pngSize(head);
  if (read(source, 0, head, 26) && head[0] == 'B' && head[1] == 'M')
    return bmpSize(head);
  if (read(source, 0, head, 2) && head[0] == 0xFF && head[1] == 0xD8)
    return jpegSize(read, source);
  return UNKNOWN;
}
