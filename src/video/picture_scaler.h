/* Turns one drawn picture (8-bit BGRA in memory order, the drawing size)
   into an encoder's frame (its pixel format and size). */
#ifndef QM_VIDEO_PICTURE_SCALER_H
#define QM_VIDEO_PICTURE_SCALER_H

#include <cstdint>

struct AVFrame;
struct SwsContext;

class PictureScaler {
public:
  PictureScaler() = default;
  ~PictureScaler();
  PictureScaler(const PictureScaler &) = delete;
  PictureScaler &operator=(const PictureScaler &) = delete;

  /* format is an AVPixelFormat; false if no conversion can be made. */
  bool open(int inWidth, int inHeight, int outWidth, int outHeight, int format);
  /* The frame returned is reused by the next call. */
  AVFrame *scale(const uint8_t *bgra, int64_t pts);

private:
  SwsContext *sws_ = nullptr;
  AVFrame *frame_ = nullptr;
  int inWidth_ = 0, inHeight_ = 0;
};

#endif
