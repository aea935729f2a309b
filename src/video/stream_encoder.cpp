/*
 * Wraps one libavcodec encoder and the stream it feeds. prepare finds the encoder and allocates
 * its context and one packet that is reused; the caller fills in the context; then open starts the
 * encoder and adds a stream, copied from the context, to the container. encode sends one frame, or
 * null to drain, and at once writes each packet that comes out, moved to the stream's time base.
 * Only the first error is kept.
 */
#include "video/stream_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "video/av_error.h"
#include "video/container.h"

StreamEncoder::~StreamEncoder() {
  av_packet_free(&packet_);
  avcodec_free_context(&context_);
}

// A later failure, for example while draining, cannot hide the first cause; code 0 adds no libav
// error text. It returns false so that callers can return its result directly.
bool StreamEncoder::fail(const std::string &what, int code) {
  if (error_.empty())
    error_ = code ? what + ": " + avErrorText(code) : what;
  return false;
}

bool StreamEncoder::prepare(const char *encoderName) {
  codec_ = avcodec_find_encoder_by_name(encoderName);
  if (!codec_)
    return fail(std::string("this FFmpeg has no encoder ") + encoderName, 0);
  context_ = avcodec_alloc_context3(codec_);
  packet_ = av_packet_alloc();
  if (!context_ || !packet_)
    return fail(encoderName, AVERROR(ENOMEM));
  return true;
}

bool StreamEncoder::open(Container &container, AVDictionary **options) {
  container_ = &container;
  AVFormatContext *format = container.context();
  // A container that wants codec headers once, outside the packets, needs this flag set before
  // avcodec_open2, because that call builds the extradata.
  if (format->oformat->flags & AVFMT_GLOBALHEADER)
    context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int code = avcodec_open2(context_, codec_, options);
  if (code < 0)
    return fail(std::string("cannot open encoder ") + codec_->name, code);
  stream_ = avformat_new_stream(format, nullptr);
  if (!stream_)
    return fail(codec_->name, AVERROR(ENOMEM));
  // Packets are rescaled in encode because the stream's time base need not stay equal to the
  // encoder's once the container's header is written.
  stream_->time_base = context_->time_base;
  stream_->avg_frame_rate = context_->framerate;
  code = avcodec_parameters_from_context(stream_->codecpar, context_);
  if (code < 0)
    return fail(codec_->name, code);
  return true;
}

bool StreamEncoder::encode(AVFrame *frame) {
  int code = avcodec_send_frame(context_, frame);
  if (code < 0)
    return fail(std::string("encoder ") + codec_->name, code);
  for (;;) {
    code = avcodec_receive_packet(context_, packet_);
    // EAGAIN means the encoder wants more frames, and EOF means a drain has finished. Both end the
    // call as a success.
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
      return true;
    if (code < 0)
      return fail(std::string("encoder ") + codec_->name, code);
    av_packet_rescale_ts(packet_, context_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    bool written = container_->write(packet_); /* takes the packet's data */
    av_packet_unref(packet_);
    if (!written)
      return fail(container_->error(), 0);
    // Counts only packets that the container accepted.
    written_++;
  }
}
