/* Reads a written video back with libavformat/libavcodec: what its streams
   are, and every decoded picture and sample, for checks in tests. */
#ifndef QM_TESTS_VIDEO_MEDIA_PROBE_H
#define QM_TESTS_VIDEO_MEDIA_PROBE_H

#include <cstdint>
#include <string>
#include <vector>

namespace media {

struct Picture {
  double time = 0;          /* seconds after the first picture */
  std::vector<uint8_t> rgb; /* width * height * 3 */
};

struct Media {
  std::string error; /* empty when the file could be read */
  std::string videoCodec, audioCodec;
  int width = 0, height = 0;
  double fps = 0;           /* the video stream's average frame rate */
  double videoDuration = 0; /* seconds: last picture's time plus one frame */
  std::vector<Picture> pictures;
  int sampleRate = 0, channels = 0;
  double audioStart = 0;      /* time of the first decoded sample, likewise */
  std::vector<float> samples; /* interleaved, as decoded */
};

/* withPictures false skips converting pictures (only counts them). */
Media probe(const std::string &path, bool withPictures = true);

/* FNV-1a of a picture's bytes. */
uint64_t pictureHash(const Picture &picture);

} // namespace media

#endif
