#include "video/picture_scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

PictureScaler::~PictureScaler() {
  sws_freeContext(sws_);
  av_frame_free(&frame_);
}

bool PictureScaler::open(int inWidth, int inHeight, int outWidth, int outHeight,
                         int format) {
  AVPixelFormat out = static_cast<AVPixelFormat>(format);
  inWidth_ = inWidth;
  inHeight_ = inHeight;
  bool resizing = inWidth != outWidth || inHeight != outHeight;
  sws_ = sws_getContext(inWidth, inHeight, AV_PIX_FMT_BGRA, outWidth, outHeight, out,
                        resizing ? SWS_BICUBIC : SWS_POINT, nullptr, nullptr, nullptr);
  frame_ = av_frame_alloc();
  if (!sws_ || !frame_)
    return false;
  /* HD players assume BT.709 whatever the file says; YUV formats get those
     coefficients (the stream is tagged to match), RGB ones are untouched. */
  const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(out);
  if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(sws_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }
  frame_->format = out;
  frame_->width = outWidth;
  frame_->height = outHeight;
  return av_frame_get_buffer(frame_, 0) == 0;
}

AVFrame *PictureScaler::scale(const uint8_t *bgra, int64_t pts) {
  /* The encoder may still hold the previous picture. */
  if (av_frame_make_writable(frame_) < 0)
    return nullptr;
  const uint8_t *planes[1] = {bgra};
  const int strides[1] = {inWidth_ * 4};
  sws_scale(sws_, planes, strides, 0, inHeight_, frame_->data, frame_->linesize);
  frame_->pts = pts;
  return frame_;
}
