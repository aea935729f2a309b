/*
 * Outputs builds a capture's encoders and containers by kind: MP4 (libx264 with AAC) and WEBM (VP9
 * with Opus) mux into one file, while FRAMES writes PNG pictures through image2 and the audio to a
 * WAV file beside them. open creates the containers, opens the video encoder and then the audio
 * encoder with its AudioTrack, and only then writes the headers. addPicture and addSamples feed
 * the two streams; finish flushes the video, finishes the audio track and writes both trailers.
 * settings_ and pixelFormat_, set by openVideo, are what openScaler uses. The first failure's
 * message is kept in error_.
 */
#include "video/outputs.h"

#include <cmath>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

bool Outputs::fail(const std::string &what) {
  if (error_.empty())
    error_ = what;
  return false;
}

/* A quality of 0..100 onto an encoder's constant-quality scale, worst..best. */
static double crfFor(int quality, double worst, double best) {
  // Example: quality 0 gives worst, 51 for x264, and MAX_QUALITY gives best, 18; the product is a
  // double, so nothing is truncated.
  return worst + (best - worst) * quality / VideoSettings::MAX_QUALITY;
}

static std::string text(double value) {
  char buffer[32];
  // x264 takes a fractional crf, so one decimal is kept; VP9 is given a rounded integer.
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

bool Outputs::openVideo(OutKind kind, const VideoSettings &s) {
  const char *name = kind == OutKind::MP4    ? "libx264"
                     : kind == OutKind::WEBM ? "libvpx-vp9"
                                             : "png";
  if (!video_.prepare(name))
    return fail(video_.error());
  AVCodecContext *c = video_.context();
  c->width = s.width;
  c->height = s.height;
  // A time base of 1/fps makes each picture one tick.
  c->time_base = AVRational{1, s.fps};
  c->framerate = AVRational{s.fps, 1};
  // A thread count of 0 or less means 1.
  c->thread_count = s.threads > 0 ? s.threads : 1;
  AVDictionary *options = nullptr;
  if (kind == OutKind::FRAMES) {
    // PNG pictures stay RGB; the other two are tagged as limited-range BT.709 4:2:0.
    c->pix_fmt = AV_PIX_FMT_RGB24;
  } else {
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
  }
  if (kind == OutKind::MP4) {
    /* Fast enough to keep up with the drawing on the other core. */
    av_dict_set(&options, "preset", "superfast", 0);
    av_dict_set(&options, "crf", text(crfFor(s.quality, 51, 18)).c_str(), 0);
  } else if (kind == OutKind::WEBM) {
    // With bit_rate 0, the crf below sets a constant quality with no rate target.
    c->bit_rate = 0; /* constant quality */
    av_dict_set(&options, "crf",
                std::to_string(std::lround(crfFor(s.quality, 63, 20))).c_str(), 0);
    // Realtime with cpu-used 8 trades size for speed.
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "8", 0);
    av_dict_set(&options, "row-mt", "1", 0);
  }
  bool opened = video_.open(videoFile_, &options);
  // Options the encoder did not take are left in the dictionary and discarded with it.
  av_dict_free(&options);
  if (!opened)
    return fail(video_.error());
  settings_ = s;
  pixelFormat_ = c->pix_fmt;
  return true;
}

bool Outputs::openScaler(PictureScaler &scaler) const {
  return scaler.open(settings_.drawWidth, settings_.drawHeight, settings_.width,
                     settings_.height, pixelFormat_);
}

// No list means any format; otherwise the wanted one if listed, else the codec's first.
static AVSampleFormat pickFormat(const AVCodec *codec, AVSampleFormat wanted) {
  if (!codec->sample_fmts)
    return wanted;
  for (const AVSampleFormat *f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; f++)
    if (*f == wanted)
      return wanted;
  return codec->sample_fmts[0];
}

bool Outputs::openAudio(OutKind kind) {
  const char *name = kind == OutKind::MP4    ? "aac"
                     : kind == OutKind::WEBM ? "libopus"
                                             : "pcm_s16le";
  if (!audio_.prepare(name))
    return fail(audio_.error());
  AVCodecContext *c = audio_.context();
  /* Opus runs at 48 kHz only; the others keep the song's own rate. */
  c->sample_rate = kind == OutKind::WEBM ? 48000 : AudioTrack::IN_RATE;
  c->time_base = AVRational{1, c->sample_rate};
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&c->ch_layout, &stereo);
  if (kind == OutKind::MP4) {
    c->sample_fmt = pickFormat(audio_.codec(), AV_SAMPLE_FMT_FLTP);
    c->bit_rate = 192000;
  } else if (kind == OutKind::WEBM) {
    c->sample_fmt = pickFormat(audio_.codec(), AV_SAMPLE_FMT_FLT);
    c->bit_rate = 160000;
  } else {
    c->sample_fmt = AV_SAMPLE_FMT_S16;
  }
  // For FRAMES the audio goes to its own WAV container.
  Container &file = separateAudio_ ? audioFile_ : videoFile_;
  if (!audio_.open(file, nullptr))
    return fail(audio_.error());
  /* Matroska subtracts the codec delay from the stored times, and FFmpeg's
     muxer does not add it: so the first sample goes in that much later. */
  int64_t firstPts = kind == OutKind::WEBM ? c->initial_padding : 0;
  if (!track_.open(audio_, firstPts))
    return fail(track_.error());
  return true;
}

/* '%' is the frame number's mark in an image2 pattern: escape the folder's. */
static std::string escapePercent(const std::string &path) {
  std::string out;
  for (char c : path)
    out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

bool Outputs::open(OutKind kind, const std::string &temporary, const VideoSettings &s) {
  if (kind == OutKind::UNKNOWN)
    return fail("unknown output kind");
  // 4:2:0 halves the chroma in both directions, so odd sizes are refused.
  if (kind != OutKind::FRAMES && (s.width % 2 || s.height % 2))
    return fail("the size must be even in both directions for .mp4 and .webm");
  separateAudio_ = kind == OutKind::FRAMES;
  folder_ = temporary;
  // For FRAMES the WAV file is created only after the image2 pattern succeeded; '%' in the folder
  // is escaped only in the pattern.
  bool created =
      kind == OutKind::MP4 ? videoFile_.create("mp4", temporary)
      : kind == OutKind::WEBM
          ? videoFile_.create("webm", temporary)
          : videoFile_.create("image2", escapePercent(temporary) + "/" + FRAME_PATTERN) &&
                audioFile_.create("wav", temporary + "/" + FRAMES_AUDIO);
  if (!created)
    return fail(videoFile_.error().empty() ? audioFile_.error() : videoFile_.error());
  if (!openVideo(kind, s) || !openAudio(kind))
    return false;
  AVDictionary *options = nullptr;
  if (kind == OutKind::MP4)
    av_dict_set(&options, "movflags", "+faststart", 0); /* plays while it loads */
  if (kind == OutKind::FRAMES)
    av_dict_set(&options, "start_number", "0", 0); /* file n is frame n */
  bool started = videoFile_.start(&options);
  av_dict_free(&options);
  if (!started)
    return fail(videoFile_.error());
  // The WAV header is written only after the video header succeeded.
  if (separateAudio_ && !audioFile_.start(nullptr))
    return fail(audioFile_.error());
  return true;
}

/* The muxer names the pattern of the frame files; the one that failed is
   the failing packet's picture, since PNG packets come out in the pictures'
   order, however many threads encode them. */
static std::string namingFrameFile(std::string text, const std::string &folder,
                                   int64_t picture) {
  // Example: folder "/tmp/a%b" gives pattern "/tmp/a%%b/%06d.png"; picture 12 becomes
  // "/tmp/a%b/000012.png".
  std::string pattern = escapePercent(folder) + "/" + FRAME_PATTERN;
  char name[32];
  std::snprintf(name, sizeof name, FRAME_PATTERN, static_cast<int>(picture));
  size_t at = text.find(pattern);
  if (at != std::string::npos)
    text.replace(at, pattern.size(), folder + "/" + name);
  return text;
}

bool Outputs::videoFailed() {
  // packetsWritten counts the packets already muxed, so it is the index of the picture whose
  // packet failed.
  return fail(separateAudio_
                  ? namingFrameFile(video_.error(), folder_, video_.packetsWritten())
                  : video_.error());
}

bool Outputs::addPicture(AVFrame *frame) {
  if (!video_.encode(frame))
    return videoFailed();
  return true;
}

bool Outputs::addSamples(const int16_t *samples, size_t frames) {
  if (!track_.add(samples, frames))
    return fail(track_.error());
  return true;
}

bool Outputs::finish() {
  // The null picture flushes the video encoder's queued packets before any trailer is written.
  if (!video_.encode(nullptr))
    return videoFailed();
  if (!track_.finish())
    return fail(track_.error());
  // The trailer comes after both streams are drained, since with MP4 and WEBM the audio packets go
  // to this same file.
  if (!videoFile_.finish())
    return fail(videoFile_.error());
  if (separateAudio_ && !audioFile_.finish())
    return fail(audioFile_.error());
  return true;
}
