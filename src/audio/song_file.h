/* A music file opened once, if it is a regular file, and then read by any
   number of decoders at offsets of their own. A restart, a seek that decodes
   from the start again and the length scan so read the very file that was
   opened, even after its name has been given to another (a song exported
   again) or removed. */
#ifndef QM_AUDIO_SONG_FILE_H
#define QM_AUDIO_SONG_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <memory>

class SongFile {
public:
  /* Null when the path cannot be opened or names no regular file (after
     following links): a FIFO, a directory, a device. Never waits. */
  static std::shared_ptr<SongFile> open(const char *path);

  explicit SongFile(int fd) : fd_(fd) {}
  ~SongFile();
  SongFile(const SongFile &) = delete;
  SongFile &operator=(const SongFile &) = delete;

  /* Like read(2) at `offset`, from any thread: the file has no offset of
     its own. */
  ssize_t readAt(void *buffer, size_t bytes, off_t offset) const;
  /* Bytes in the file now; -1 on failure. */
  off_t size() const;

private:
  int fd_;
};

#endif
