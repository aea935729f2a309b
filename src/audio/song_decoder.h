/* The song as the clock counts it: 44 100 Hz 16-bit stereo frames, read in
   order from any frame. A 44.1 kHz file gives the decoder's own samples;
   any other rate is resampled, and mono is played on both sides. A seek
   gives exactly the frames that decoding from the start gives, because it
   decodes on from where it is, or from the start again when the target lies
   behind: the decoder's own seek lands a sample or two off on some files,
   and the resampler's filters remember all they were given. The file is
   the one opened, whatever its name comes to mean. One thread at a time. */
#ifndef QM_AUDIO_SONG_DECODER_H
#define QM_AUDIO_SONG_DECODER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/mp3_file.h"
#include "audio/resampler.h"

class SongDecoder {
public:
  /* False when the file is missing, not a regular file, empty or holds no
     MP3 frame. */
  bool open(const char *path);

  /* maxFrames frames from position() on, fewer only at the end. */
  size_t read(int16_t *out, size_t maxFrames);

  /* To `frame`, or to the end if the song is shorter. False (and nothing
     changed) when the file can no longer be opened. */
  bool seek(uint64_t frame);

  uint64_t position() const { return position_; }
  bool ended() const { return ended_; }
  long fileRate() const { return decoder_ ? decoder_->format().rate : 0; }

  /* Frames in the whole song, exact; -1 if the file cannot be scanned. Known
     for certain once the end has been read, and from then on, even after a
     seek back; until then the file is scanned once (with a handle of its
     own, so the decoding is not disturbed). */
  int64_t length();

  /* The same, from a scan alone. */
  static int64_t scanLength(const std::shared_ptr<const SongFile> &file);
  /* What the file announces (Mp3File::announcedFrames), in the clock's
     frames; a song that decodes to less is damaged or cut short. */
  static int64_t announcedLength(const std::shared_ptr<const SongFile> &file);
  const std::shared_ptr<const SongFile> &file() const { return file_; }

private:
  /* A fresh decoder (and resampler) for file_, in place of the current one. */
  bool start();
  size_t readResampled(int16_t *out, size_t maxFrames);
  /* resampled_'s n frames to 16-bit stereo in ready_. */
  void convert(size_t n);

  std::shared_ptr<const SongFile> file_;
  std::unique_ptr<Mp3File> decoder_;
  std::unique_ptr<Resampler> resampler_; /* none for a 44.1 kHz file */
  /* Fixed at open, so decoding allocates nothing. */
  std::vector<float> native_, resampled_;
  std::vector<int16_t> mono_, ready_;
  size_t readyFrames_ = 0, readyAt_ = 0; /* ready_ holds, and of those given out */
  uint64_t position_ = 0;
  bool ended_ = false;
  int64_t scanned_ = -2; /* -2: not yet scanned nor read to the end */
};

#endif
