#include "audio/song_decoder.h"

#include <algorithm>

/* Frames decoded and dropped at a time while skipping to a seek target. */
static const size_t SKIP_CHUNK_FRAMES = 4096;

bool SongDecoder::open(const char *path) {
  if (!path)
    return false;
  std::unique_ptr<Mp3File> file(new Mp3File);
  if (!file->open(path))
    return false;
  path_ = path;
  file_.swap(file);
  position_ = 0;
  ended_ = false;
  scanned_ = -2;
  return true;
}

size_t SongDecoder::read(int16_t *out, size_t maxFrames) {
  if (!file_ || ended_ || maxFrames == 0)
    return 0;
  size_t n = file_->read(out, maxFrames);
  if (n == 0)
    ended_ = true;
  position_ += n;
  return n;
}

bool SongDecoder::seek(uint64_t frame) {
  if (!file_)
    return false;
  if (frame < position_) {
    /* A fresh decoder, so the frames match a decode from the start. */
    std::unique_ptr<Mp3File> file(new Mp3File);
    if (!file->open(path_.c_str()))
      return false;
    file_.swap(file);
    position_ = 0;
    ended_ = false;
  }
  int16_t scratch[SKIP_CHUNK_FRAMES * 2];
  while (position_ < frame && !ended_)
    read(scratch,
         static_cast<size_t>(std::min<uint64_t>(SKIP_CHUNK_FRAMES, frame - position_)));
  return true;
}

int64_t SongDecoder::length() {
  if (ended_)
    return static_cast<int64_t>(position_);
  if (scanned_ == -2)
    scanned_ = scanLength(path_.c_str());
  return scanned_;
}

int64_t SongDecoder::scanLength(const char *path) {
  Mp3File file;
  if (!path || !file.open(path))
    return -1;
  return file.scanFrames();
}
