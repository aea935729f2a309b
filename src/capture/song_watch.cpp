/*
 * Holds the song file's descriptor and its fstat from open; changed() compares a fresh fstat of
 * that same descriptor against it.
 */
#include "capture/song_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include "audio/song_decoder.h"
#include "audio/song_file.h"

SongWatch::~SongWatch() {
  if (fd_ >= 0)
    close(fd_);
}

bool SongWatch::open(const char *path) {
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0 || fstat(fd_, &opened_) != 0)
    return false;
  announced_ = SongDecoder::announcedLength(SongFile::open(path));
  return true;
}

bool SongWatch::changed() const {
  struct stat now;
  // A descriptor never opened, or one fstat cannot read, counts as changed.
  if (fd_ < 0 || fstat(fd_, &now) != 0)
    return true;
  // Nanoseconds are compared too, so a rewrite within the same second still shows.
  return now.st_size != opened_.st_size || now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec;
}
