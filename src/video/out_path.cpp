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

namespace fs = std::filesystem;

const char *const FRAME_PATTERN = "%06d.png";
const char *const FRAMES_AUDIO = "audio.wav";

static bool endsWith(const std::string &s, const char *suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n)
    return false;
  return std::equal(s.end() - static_cast<long>(n), s.end(), suffix, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

OutKind outKindOf(const std::string &out) {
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
  remove();
  folder_ = kind == OutKind::FRAMES;
  out_ = out;
  while (out_.size() > 1 && out_.back() == '/')
    out_.pop_back();
  fs::path target(out_);
  std::string parent = target.parent_path().string();
  if (parent.empty())
    parent = ".";
  std::string pattern = parent + "/." + target.filename().string() + ".part-XXXXXX";
  std::error_code ec;
  if (folder_) {
    /* Only an empty folder may be replaced: OUT could name a folder of work. */
    if (fs::exists(target, ec) &&
        (!fs::is_directory(target, ec) || !fs::is_empty(target, ec))) {
      error_ = out + ": exists and is not an empty folder";
      return false;
    }
    if (!mkdtemp(pattern.data()))
      return fail(out, errno);
    chmod(pattern.c_str(), newFileMode(0777));
  } else {
    if (fs::is_directory(target, ec)) {
      error_ = out + ": is a folder";
      return false;
    }
    int fd = mkstemp(pattern.data());
    if (fd < 0)
      return fail(out, errno);
    fchmod(fd, newFileMode(0666));
    close(fd);
  }
  temporary_ = pattern;
  return true;
}

bool OutPath::commit() {
  if (temporary_.empty()) {
    error_ = out_ + ": nothing to commit";
    return false;
  }
  bool synced = true;
  if (folder_) {
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(temporary_, ec))
      synced = synced && syncPath(entry.path().string(), O_RDONLY);
    synced = synced && !ec && syncPath(temporary_, O_RDONLY | O_DIRECTORY);
  } else {
    synced = syncPath(temporary_, O_RDONLY);
  }
  if (!synced || rename(temporary_.c_str(), out_.c_str()) != 0) {
    int errnum = errno;
    remove();
    return fail(out_, errnum);
  }
  temporary_.clear();
  std::string parent = fs::path(out_).parent_path().string();
  syncPath(parent.empty() ? "." : parent, O_RDONLY | O_DIRECTORY); /* the rename */
  return true;
}

void OutPath::remove() {
  if (temporary_.empty())
    return;
  std::error_code ec;
  fs::remove_all(temporary_, ec);
  temporary_.clear();
}

uint64_t OutPath::size() const {
  std::error_code ec;
  if (!folder_) {
    uintmax_t n = fs::file_size(out_, ec);
    return ec ? 0 : n;
  }
  uint64_t total = 0;
  for (const auto &entry : fs::directory_iterator(out_, ec))
    if (entry.is_regular_file(ec))
      total += entry.file_size(ec);
  return total;
}
