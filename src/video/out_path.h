/* Where a capture goes: the kind of output OUT names, the temporary it is
   written under beside OUT, and the final step that puts it in place. */
#ifndef QM_VIDEO_OUT_PATH_H
#define QM_VIDEO_OUT_PATH_H

#include <cstdint>
#include <string>
#include <vector>

enum class OutKind { UNKNOWN, MP4, WEBM, FRAMES };

/* By extension (case-insensitive); a path ending in '/' is a frames folder. */
OutKind outKindOf(const std::string &out);

/* The file names inside a frames folder. */
extern const char *const FRAME_PATTERN; /* printf pattern of the frame files */
extern const char *const FRAMES_AUDIO;  /* the audio of the same span */

class OutPath {
public:
  OutPath() = default;
  ~OutPath() { remove(); }
  OutPath(const OutPath &) = delete;
  OutPath &operator=(const OutPath &) = delete;

  /* Makes the temporary (a file, or a folder for FRAMES) beside what out
     names (a symbolic link is followed, and stays), first removing those
     that earlier runs to the same out left behind as they died. False with
     error() set when out cannot be written there or could not be replaced
     at the end. */
  bool create(const std::string &out, OutKind kind);
  const std::string &temporary() const { return temporary_; }
  /* The names of the dead runs' temporaries that create() removed. */
  const std::vector<std::string> &leftovers() const { return leftovers_; }

  /* Flushes the temporary to disk and renames it to out; false with error()
     set if any step fails (the temporary is then removed). */
  bool commit();
  /* Removes the temporary, if there still is one. */
  void remove();

  /* Bytes in the finished output. */
  uint64_t size() const;
  const std::string &error() const { return error_; }

private:
  bool fail(const std::string &what, int errnum);
  void release(); /* drops the lock */

  std::string named_;     /* out as given, without a trailing '/' */
  std::string out_;       /* what the rename replaces: named_, links followed */
  std::string temporary_; /* empty once committed or removed */
  int lock_ = -1;         /* held while temporary_ is ours */
  bool folder_ = false;
  std::vector<std::string> leftovers_;
  std::string error_;
};

#endif
