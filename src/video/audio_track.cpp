/*
 * AudioTrack turns interleaved 16-bit stereo at IN_RATE into encoder frames: convert resamples
 * into converted_ and writes the result into a FIFO, and encodeFrames cuts the FIFO into
 * frameSize_ pieces handed to the StreamEncoder. open must come after the encoder is open and
 * before add; finish drains the resampler, sends the remaining partial frame, padded with silence
 * when padLast_, and then flushes the encoder with null. pts_ counts the encoder's samples from
 * firstPts. The first failure's message is kept in error_ and each step returns false after it.
 */
#include "video/audio_track.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "video/stream_encoder.h"

/* For encoders that take any size, so one frame is about 23 ms. */
static const int FREE_FRAME_SIZE = 1024;

AudioTrack::~AudioTrack() {
  // converted_[0] is the one block holding every plane, so it is freed before the array of plane
  // pointers.
  swr_free(&swr_);
  if (fifo_)
    av_audio_fifo_free(fifo_);
  av_frame_free(&frame_);
  if (converted_)
    av_freep(&converted_[0]);
  av_freep(&converted_);
}

bool AudioTrack::fail(const std::string &what) {
  // Only the first failure is kept; later messages would describe its consequences.
  if (error_.empty())
    error_ = what;
  return false;
}

bool AudioTrack::open(StreamEncoder &encoder, int64_t firstPts) {
  encoder_ = &encoder;
  pts_ = firstPts;
  AVCodecContext *c = encoder.context();
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  // Output follows the encoder's layout, format and rate; input is fixed at stereo S16 at IN_RATE.
  if (swr_alloc_set_opts2(&swr_, &c->ch_layout, c->sample_fmt, c->sample_rate, &stereo,
                          AV_SAMPLE_FMT_S16, IN_RATE, 0, nullptr) < 0 ||
      swr_init(swr_) < 0)
    return fail("cannot convert the audio for the encoder");
  // Codecs that take any frame size, or report frame_size 0, get FREE_FRAME_SIZE samples per
  // frame.
  bool anySize =
      c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE || !c->frame_size;
  frameSize_ = anySize ? FREE_FRAME_SIZE : c->frame_size;
  // A fixed-size codec that refuses a short last frame gets it padded to frameSize_.
  padLast_ = !anySize && !(c->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
  // Room for four frames to start with.
  fifo_ = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, frameSize_ * 4);
  frame_ = av_frame_alloc();
  if (!fifo_ || !frame_)
    return fail("out of memory");
  return true;
}

/* samples null: drains what the resampler still holds. */
bool AudioTrack::convert(const int16_t *samples, int frames) {
  // An upper bound on what swr can give for frames more input, counting what it already buffers;
  // with 0 frames it is what a drain can give.
  int room = swr_get_out_samples(swr_, frames);
  if (room < 0)
    return fail("cannot convert the audio");
  AVCodecContext *c = encoder_->context();
  // The buffer only grows, so convertedCapacity_ is the largest room seen, in samples per channel.
  if (room > convertedCapacity_) {
    if (converted_)
      av_freep(&converted_[0]);
    av_freep(&converted_);
    if (av_samples_alloc_array_and_samples(&converted_, nullptr, c->ch_layout.nb_channels,
                                           room, c->sample_fmt, 0) < 0)
      return fail("out of memory");
    convertedCapacity_ = room;
  }
  const uint8_t *in[1] = {reinterpret_cast<const uint8_t *>(samples)};
  int n = swr_convert(swr_, converted_, room, samples ? in : nullptr, frames);
  if (n < 0)
    return fail("cannot convert the audio");
  if (n > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void **>(converted_), n) < n)
    return fail("out of memory");
  return true;
}

bool AudioTrack::encodeFrames(bool last) {
  for (;;) {
    int held = av_audio_fifo_size(fifo_);
    // Without last, a partial frame waits for more samples; with last, the leftover tail goes out
    // as a short or padded frame.
    if (held == 0 || (held < frameSize_ && !last))
      return true;
    int n = held < frameSize_ ? held : frameSize_;
    /* Set afresh: unref below clears every field. */
    AVCodecContext *c = encoder_->context();
    frame_->format = c->sample_fmt;
    frame_->sample_rate = c->sample_rate;
    frame_->nb_samples = padLast_ ? frameSize_ : n;
    if (av_channel_layout_copy(&frame_->ch_layout, &c->ch_layout) < 0 ||
        av_frame_get_buffer(frame_, 0) < 0)
      return fail("out of memory");
    if (av_audio_fifo_read(fifo_, reinterpret_cast<void **>(frame_->data), n) < n)
      return fail("cannot convert the audio");
    if (frame_->nb_samples > n) /* the tail of a last frame, silent */
      av_samples_set_silence(frame_->data, n, frame_->nb_samples - n,
                             frame_->ch_layout.nb_channels,
                             static_cast<AVSampleFormat>(frame_->format));
    frame_->pts = pts_;
    // pts_ moves by the real samples n, not the padded size, so the silence adds no time.
    pts_ += n;
    bool encoded = encoder_->encode(frame_);
    // Dropping the buffer here makes av_frame_get_buffer allocate a fresh one next time, as the
    // encoder may still reference this one.
    av_frame_unref(frame_);
    if (!encoded)
      return fail(encoder_->error());
  }
}

bool AudioTrack::add(const int16_t *samples, size_t frames) {
  /* swr takes an int count: feed long spans in pieces. */
  while (frames > 0) {
    // Example: 100000 frames go as 65536 and then 34464; samples steps 2 values per frame, one per
    // channel.
    int n = frames > 65536 ? 65536 : static_cast<int>(frames);
    if (!convert(samples, n) || !encodeFrames(false))
      return false;
    samples += 2 * static_cast<size_t>(n);
    frames -= static_cast<size_t>(n);
  }
  return true;
}

bool AudioTrack::finish() {
  // The resampler's held samples must reach the FIFO before the last frame is cut, and that frame
  // must be sent before the null that flushes the encoder.
  if (!convert(nullptr, 0) || !encodeFrames(true))
    return false;
  if (!encoder_->encode(nullptr))
    return fail(encoder_->error());
  return true;
}
