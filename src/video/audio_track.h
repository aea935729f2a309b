/* The song's samples (44 100 Hz 16-bit interleaved stereo) turned into the
   frames an audio encoder wants: its sample format and rate, its frame size.
   Time stamps count the encoder's samples from 0, the first sample given. */
#ifndef QM_VIDEO_AUDIO_TRACK_H
#define QM_VIDEO_AUDIO_TRACK_H

#include <cstddef>
#include <cstdint>
#include <string>

struct AVAudioFifo;
struct AVFrame;
struct SwrContext;
class StreamEncoder;

class AudioTrack {
public:
  static const int IN_RATE = 44100;

  AudioTrack() = default;
  ~AudioTrack();
  AudioTrack(const AudioTrack &) = delete;
  AudioTrack &operator=(const AudioTrack &) = delete;

  /* After the encoder is open; firstPts is the time stamp of the first
     sample, in the encoder's samples. */
  bool open(StreamEncoder &encoder, int64_t firstPts = 0);
  bool add(const int16_t *samples, size_t frames);
  /* Everything still held, the last frame padded if the encoder needs it. */
  bool finish();
  const std::string &error() const { return error_; }

private:
  bool convert(const int16_t *samples, int frames);
  bool encodeFrames(bool last);
  bool fail(const std::string &what);

  StreamEncoder *encoder_ = nullptr;
  SwrContext *swr_ = nullptr;
  AVAudioFifo *fifo_ = nullptr;
  AVFrame *frame_ = nullptr;
  uint8_t **converted_ = nullptr; /* swr's output, grown as needed */
  int convertedCapacity_ = 0;
  int frameSize_ = 0;
  bool padLast_ = false;
  int64_t pts_ = 0;
  std::string error_;
};

#endif
