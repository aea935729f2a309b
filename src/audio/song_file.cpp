#include "audio/song_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::shared_ptr<SongFile> SongFile::open(const char *path) {
  if (!path)
    return nullptr;
  /* Opened without waiting (a FIFO with no writer would block for ever),
     then kept only if it is a regular file, and made blocking again. */
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat st;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  try {
    return std::make_shared<SongFile>(fd);
  } catch (...) {
    close(fd);
    throw;
  }
}

SongFile::~SongFile() { close(fd_); }

ssize_t SongFile::readAt(void *buffer, size_t bytes, off_t offset) const {
  ssize_t n;
  do
    n = pread(fd_, buffer, bytes, offset);
  while (n < 0 && errno == EINTR);
  return n;
}

off_t SongFile::size() const {
  struct stat st;
  return fstat(fd_, &st) == 0 ? st.st_size : -1;
}
