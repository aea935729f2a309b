/* The muxers and encoders of one output kind, set up and ready for pictures
   and samples: .mp4 is H.264 + AAC, .webm VP9 + Opus, a frames folder PNG
   files + a WAV file. Used from one thread, but for openScaler. */
#ifndef QM_VIDEO_OUTPUTS_H
#define QM_VIDEO_OUTPUTS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "video/audio_track.h"
#include "video/container.h"
#include "video/out_path.h"
#include "video/picture_scaler.h"
#include "video/stream_encoder.h"
#include "video/video_settings.h"

class Outputs {
public:
  /* folder is the temporary: the file itself, or the frames folder. */
  bool open(OutKind kind, const std::string &temporary, const VideoSettings &settings);
  /* A converter from drawn pictures to this output's frames; one for each
     thread that converts. Any thread, once open. */
  bool openScaler(PictureScaler &scaler) const;
  /* A converted frame, its pts its picture number. */
  bool addPicture(AVFrame *frame);
  bool addSamples(const int16_t *samples, size_t frames);
  /* Drains the encoders and closes the files. */
  bool finish();
  const std::string &error() const { return error_; }

private:
  bool fail(const std::string &what);
  bool videoFailed(); /* the video encoder's error, naming a frame file */
  bool openVideo(OutKind kind, const VideoSettings &settings);
  bool openAudio(OutKind kind);

  /* Destroyed bottom up: encoders before the containers they write to. */
  Container videoFile_;
  Container audioFile_; /* used by the frames folder only */
  StreamEncoder video_;
  StreamEncoder audio_;
  AudioTrack track_;
  VideoSettings settings_;
  int pixelFormat_ = -1;       /* an AVPixelFormat, of the video encoder */
  bool separateAudio_ = false; /* a frames folder */
  std::string folder_;         /* the temporary, for messages */
  std::string error_;
};

#endif
