/* The size an image file declares in its first bytes, read without decoding
   it: for PNG, JPEG and BMP. Knows nothing of SDL. */
#ifndef QM_SCENE_IMAGE_HEADER_H
#define QM_SCENE_IMAGE_HEADER_H

#include <cstddef>
#include <cstdint>

struct DeclaredSize {
  bool known; /* false: another format, or a header that does not parse */
  uint32_t width, height;
};

/* Reads exactly `count` bytes at `offset` of a source into `out`; false when
   the source has not that many there. */
using ReadAt = bool (*)(void *source, uint64_t offset, unsigned char *out, size_t count);

/* A JPEG's size comes after its other segments: at most this many are
   skipped before the answer is "not known". */
const int JPEG_SEGMENT_LIMIT = 1024;

DeclaredSize declaredImageSize(ReadAt read, void *source);

#endif
