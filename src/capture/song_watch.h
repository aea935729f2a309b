/* The song file under the capture: whether it still holds the bytes it held
   when the capture opened it, and the length it announces. The song is read
   from the file that was opened, so a new file renamed over its name (an
   export) changes nothing; a file written over or cut short in place does. */
#ifndef QM_CAPTURE_SONG_WATCH_H
#define QM_CAPTURE_SONG_WATCH_H

#include <sys/stat.h>

#include <cstdint>

class SongWatch {
public:
  SongWatch() = default;
  ~SongWatch();
  SongWatch(const SongWatch &) = delete;
  SongWatch &operator=(const SongWatch &) = delete;

  /* Next to the stream's own opening of path, so both see the same file. */
  bool open(const char *path);
  /* Its size or modification time differs from what it was at open. */
  bool changed() const;
  /* Samples the file announces; -1 if it says nothing. */
  int64_t announcedSamples() const { return announced_; }

private:
  int fd_ = -1;
  struct stat opened_ {};
  int64_t announced_ = -1;
};

#endif
