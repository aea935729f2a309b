/*
 * Opens a written video with libavformat, decodes its best video and audio streams to the end, and
 * collects the stream facts, every picture as RGB24 and every sample as interleaved float into a
 * Media. probe owns one Reader holding the demuxer, a reused packet and frame, and the converters,
 * plus one Decoder per stream. Each packet read goes through decode to the matching decoder, and
 * decode hands each frame it receives to takePicture or takeSamples. After the file ends, a null
 * packet drains each decoder, and then picture times and audioStart are shifted so the first
 * picture sits at zero. A failure to open is reported in Media::error.
 */
#include "media_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace media {

namespace {

// Wraps one stream's decoder. index stays -1 and context null when the file has no stream of that
// type, and the destructor frees the context either way.
struct Decoder {
  AVCodecContext *context = nullptr;
  int index = -1;
  ~Decoder() { avcodec_free_context(&context); }
  bool open(AVFormatContext *format, AVMediaType type) {
    // Picks the stream libavformat ranks best for the type; a negative result means there is none,
    // and open returns false.
    index = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    if (index < 0)
      return false;
    AVStream *stream = format->streams[index];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    // Giving the decoder the stream's time base makes frame timestamps come out in the units that
    // seconds() converts with the same base.
    context->pkt_timebase = stream->time_base;
    return avcodec_open2(context, codec, nullptr) == 0;
  }
};

// Owns what the read loop shares: the demuxer, one packet and one frame reused for every read, and
// converter contexts created on the first picture or audio frame. The destructor releases them
// all.
struct Reader {
  AVFormatContext *format = nullptr;
  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  SwsContext *sws = nullptr;
  SwrContext *swr = nullptr;
  ~Reader() {
    sws_freeContext(sws);
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
  }
};

// A missing timestamp counts as 0 seconds. For example, pts 512 in base 1/12800 is 0.04 s.
double seconds(int64_t ts, AVRational base) {
  return ts == AV_NOPTS_VALUE ? 0 : static_cast<double>(ts) * av_q2d(base);
}

/* pts is what skipped priming samples are accounted in. */
int64_t timestamp(const AVFrame *frame) {
  return frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
}

// Appends one Picture with its time. With withPictures, the frame is scaled into m.width x
// m.height RGB24 with packed rows of width*3 bytes; without it, rgb stays empty and the picture is
// only counted.
void takePicture(Reader &r, Media &m, AVStream *stream, bool withPictures) {
  Picture picture;
  picture.time = seconds(timestamp(r.frame), stream->time_base);
  if (withPictures) {
    // The cached context is reused while the frame's size and format stay the same, so in practice
    // the converter is built once per file.
    r.sws = sws_getCachedContext(r.sws, r.frame->width, r.frame->height,
                                 static_cast<AVPixelFormat>(r.frame->format), m.width,
                                 m.height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr,
                                 nullptr);
    picture.rgb.resize(static_cast<size_t>(m.width) * m.height * 3);
    uint8_t *planes[1] = {picture.rgb.data()};
    int strides[1] = {m.width * 3};
    sws_scale(r.sws, r.frame->data, r.frame->linesize, 0, r.frame->height, planes,
              strides);
  }
  m.pictures.push_back(std::move(picture));
}

void takeSamples(Reader &r, Media &m, AVStream *stream) {
  // The first audio frame's time becomes audioStart, before probe's later shift.
  if (m.samples.empty())
    m.audioStart = seconds(timestamp(r.frame), stream->time_base);
  // The resampler is built from the first audio frame, keeping its layout and rate and changing
  // only the sample format to interleaved float. Later frames reuse it unchanged.
  if (!r.swr) {
    AVChannelLayout layout;
    av_channel_layout_copy(&layout, &r.frame->ch_layout);
    swr_alloc_set_opts2(&r.swr, &layout, AV_SAMPLE_FMT_FLT, r.frame->sample_rate, &layout,
                        static_cast<AVSampleFormat>(r.frame->format),
                        r.frame->sample_rate, 0, nullptr);
    swr_init(r.swr);
    av_channel_layout_uninit(&layout);
  }
  size_t at = m.samples.size();
  // Grows samples by nb_samples times channels floats, so 1024 stereo samples add 2048. The
  // conversion then writes straight into that new tail.
  m.samples.resize(at + static_cast<size_t>(r.frame->nb_samples) * m.channels);
  uint8_t *out[1] = {reinterpret_cast<uint8_t *>(m.samples.data() + at)};
  swr_convert(r.swr, out, r.frame->nb_samples,
              const_cast<const uint8_t **>(r.frame->data), r.frame->nb_samples);
}

/* Sends one packet (null: drains) and takes every frame that comes out. */
void decode(Reader &r, Media &m, Decoder &d, AVStream *stream, bool video,
            bool withPictures, AVPacket *packet) {
  // A packet the decoder refuses is skipped, and no frames are taken for it.
  if (avcodec_send_packet(d.context, packet) < 0)
    return;
  while (avcodec_receive_frame(d.context, r.frame) == 0) {
    if (video)
      takePicture(r, m, stream, withPictures);
    else
      takeSamples(r, m, stream);
    // Unreferencing lets r.frame be refilled by the next receive.
    av_frame_unref(r.frame);
  }
}

} // namespace

Media probe(const std::string &path, bool withPictures) {
  Media m;
  Reader r;
  /* A numbered-file pattern is read as a sequence of pictures. */
  const AVInputFormat *format =
      path.find('%') != std::string::npos ? av_find_input_format("image2") : nullptr;
  // The file: prefix makes libavformat treat the path as a local file and not as another
  // protocol's URL.
  if (avformat_open_input(&r.format, ("file:" + path).c_str(), format, nullptr) < 0 ||
      avformat_find_stream_info(r.format, nullptr) < 0) {
    m.error = "cannot open " + path;
    return m;
  }
  Decoder video, audio;
  bool hasVideo = video.open(r.format, AVMEDIA_TYPE_VIDEO);
  bool hasAudio = audio.open(r.format, AVMEDIA_TYPE_AUDIO);
  if (hasVideo) {
    AVStream *s = r.format->streams[video.index];
    m.videoCodec = video.context->codec->name;
    m.width = video.context->width;
    m.height = video.context->height;
    m.fps = av_q2d(s->avg_frame_rate);
  }
  if (hasAudio) {
    m.audioCodec = audio.context->codec->name;
    m.sampleRate = audio.context->sample_rate;
    m.channels = audio.context->ch_layout.nb_channels;
  }
  // Packets from any other stream are dropped without decoding.
  while (av_read_frame(r.format, r.packet) >= 0) {
    int index = r.packet->stream_index;
    if (hasVideo && index == video.index)
      decode(r, m, video, r.format->streams[index], true, withPictures, r.packet);
    else if (hasAudio && index == audio.index)
      decode(r, m, audio, r.format->streams[index], false, withPictures, r.packet);
    av_packet_unref(r.packet);
  }
  // Null packets drain the decoders of frames they still hold back, such as reordered pictures or
  // the last audio.
  if (hasVideo)
    decode(r, m, video, r.format->streams[video.index], true, withPictures, nullptr);
  if (hasAudio)
    decode(r, m, audio, r.format->streams[audio.index], false, withPictures, nullptr);
  /* Muxers may shift both streams alike (webm does, for Opus's delay). */
  if (!m.pictures.empty()) {
    // Shifting both by the first picture's time keeps the audio's offset to the pictures. For
    // example, a first picture at 0.007 s with audioStart 0 gives audioStart -0.007.
    double origin = m.pictures.front().time;
    for (Picture &p : m.pictures)
      p.time -= origin;
    m.audioStart -= origin;
  }
  // Adds the last picture's own frame time: 10 pictures at 25 fps give a last time of 0.36 s and a
  // duration of 0.40 s. An fps that is not positive leaves the duration at 0.
  if (!m.pictures.empty() && m.fps > 0)
    m.videoDuration = m.pictures.back().time + 1.0 / m.fps;
  return m;
}

uint64_t pictureHash(const Picture &picture) {
  // These are the 64-bit FNV offset basis and prime; each byte is xored in and the hash is then
  // multiplied.
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t byte : picture.rgb)
    hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

} // namespace media
