/*
 * OutPath places a capture: outKindOf reads the output kind from the name, create resolves the
 * target with outTarget and makes a temporary beside it through makePart, which also returns the
 * descriptor kept in lock_. The caller writes into temporary(), then commit syncs the data,
 * renames it over the target and syncs the parent folder; remove deletes the temporary instead.
 * The destructor calls remove, so an uncommitted temporary never outlives the object. error_ holds
 * the last failure's message.
 */
#include "video/out_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "video/out_target.h"
#include "video/part_file.h"

namespace fs = std::filesystem;

const char *const FRAME_PATTERN = "%06d.png";
const char *const FRAMES_AUDIO = "audio.wav";

static bool endsWith(const std::string &s, const char *suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n)
    return false;
  // Only s is lowered, so suffixes must be given in lower case; "OUT.MP4" matches ".mp4".
  return std::equal(s.end() - static_cast<long>(n), s.end(), suffix, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

OutKind outKindOf(const std::string &out) {
  // The '/' test comes first, so "clip.mp4/" is a frames folder.
  if (!out.empty() && out.back() == '/')
    return OutKind::FRAMES;
  if (endsWith(out, ".mp4"))
    return OutKind::MP4;
  if (endsWith(out, ".webm"))
    return OutKind::WEBM;
  return OutKind::UNKNOWN;
}

bool OutPath::fail(const std::string &what, int errnum) {
  error_ = what + ": " + std::strerror(errnum);
  return false;
}

/* mkstemp and mkdtemp make private entries; the output gets the permissions
   any other new file would get. */
static mode_t newFileMode(mode_t full) {
  // umask can only be read by setting it, so the old mask is put straight back. Example: mask 022
  // gives 0644 for a file and 0755 for a folder.
  mode_t mask = umask(0);
  umask(mask);
  return full & ~mask;
}

static bool syncPath(const std::string &path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool ok = fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

bool OutPath::create(const std::string &out, OutKind kind) {
  // A temporary from an earlier create on this object is removed first.
  remove();
  leftovers_.clear();
  folder_ = kind == OutKind::FRAMES;
  named_ = out;
  // Trailing slashes go, but "/" alone stays "/".
  while (named_.size() > 1 && named_.back() == '/')
    named_.pop_back();
  std::string why;
  out_ = outTarget(named_, folder_, why);
  if (out_.empty()) {
    error_ = out + ": " + why;
    return false;
  }
  std::string prefix = partPrefix(out_);
  leftovers_ = removeDeadParts(prefix);
  std::string path;
  lock_ = makePart(prefix, folder_, path);
  if (lock_ < 0)
    return fail(out, errno);
  // The mode is set through the descriptor makePart returned.
  fchmod(lock_, newFileMode(folder_ ? 0777 : 0666));
  temporary_ = path;
  return true;
}

void OutPath::release() {
  if (lock_ >= 0)
    close(lock_);
  lock_ = -1;
}

bool OutPath::commit() {
  if (temporary_.empty()) {
    error_ = named_ + ": nothing to commit";
    return false;
  }
  bool synced = true;
  if (folder_) {
    std::error_code ec;
    // Each folder entry is synced; after the first failure the && skips the rest, and an iteration
    // error ends the loop and fails the commit through ec.
    for (const auto &entry : fs::directory_iterator(temporary_, ec))
      synced = synced && syncPath(entry.path().string(), O_RDONLY);
    synced = synced && !ec && syncPath(temporary_, O_RDONLY | O_DIRECTORY);
  } else {
    synced = syncPath(temporary_, O_RDONLY);
  }
  if (!synced || rename(temporary_.c_str(), out_.c_str()) != 0) {
    // errno is saved before remove() can change it.
    int errnum = errno;
    remove();
    return fail(named_, errnum);
  }
  temporary_.clear();
  release(); /* only now: until it has moved, it is a live run's */
  std::string parent = fs::path(out_).parent_path().string();
  // The rename has already happened, so a failed sync of the parent does not fail the commit.
  syncPath(parent.empty() ? "." : parent, O_RDONLY | O_DIRECTORY); /* the rename */
  return true;
}

void OutPath::remove() {
  if (!temporary_.empty()) {
    std::error_code ec;
    fs::remove_all(temporary_, ec);
    temporary_.clear();
  }
  release();
}

uint64_t OutPath::size() const {
  std::error_code ec;
  if (!folder_) {
    // A missing or unreadable output counts as 0 bytes.
    uintmax_t n = fs::file_size(out_, ec);
    return ec ? 0 : n;
  }
  uint64_t total = 0;
  // Only the folder's own regular files are summed, not subfolders.
  for (const auto &entry : fs::directory_iterator(out_, ec))
    if (entry.is_regular_file(ec))
      total += entry.file_size(ec);
  return total;
}
