/*
 * outTarget follows out through its symbolic links, judging each entry with lstat: a missing entry
 * is returned as it stands, since the rename will make it; a link is replaced by what it points to
 * and checked again; anything else must be the wanted kind and replaceable. The helpers above each
 * answer one of those checks for the final path.
 */
#include "video/out_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

/* As the kernel counts links in one lookup. */
static const int MAX_LINKS = 40;

static std::string parentOf(const std::string &path) {
  std::string parent = fs::path(path).parent_path().string();
  // A bare name lives in ".", so its parent can still be stat'ed.
  return parent.empty() ? "." : parent;
}

/* A mount's root can be neither renamed nor replaced. */
static bool isMountPoint(const std::string &path) {
  struct statx entry;
  // AT_SYMLINK_NOFOLLOW judges the entry itself; if statx fails it is not taken for a mount point.
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &entry) != 0)
    return false;
  // The mask says whether the kernel reports this attribute; only then is the attribute itself
  // trusted.
  if (entry.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
    return entry.stx_attributes & STATX_ATTR_MOUNT_ROOT;
  struct stat self, parent; /* an older kernel: a mount of another device */
  // lstat of the entry against stat of its folder: a different device means the entry is a mount
  // of its own.
  return lstat(path.c_str(), &self) == 0 && stat(parentOf(path).c_str(), &parent) == 0 &&
         self.st_dev != parent.st_dev;
}

/* In a sticky folder (as /tmp) only the entry's or the folder's owner may
   replace it. */
static bool stickyForUs(const std::string &path, const struct stat &entry) {
  struct stat parent;
  uid_t us = geteuid();
  // Root is exempt; a parent that cannot be stat'ed is not refused here.
  return us != 0 && stat(parentOf(path).c_str(), &parent) == 0 &&
         (parent.st_mode & S_ISVTX) && entry.st_uid != us && parent.st_uid != us;
}

static bool isEmptyFolder(const std::string &path) {
  std::error_code ec;
  // An error reading the folder counts as not empty.
  return fs::is_empty(path, ec) && !ec;
}

std::string outTarget(const std::string &out, bool folder, std::string &why) {
  std::string path = out;
  for (int links = 0;; links++) {
    std::string name = fs::path(path).filename().string();
    // "/", "." and ".." have no name a rename could replace.
    if (name.empty() || name == "." || name == "..") {
      why = folder ? "names a folder that cannot be replaced: name a new one inside "
                     "it, such as frames/"
                   : "is a folder";
      return "";
    }
    struct stat entry;
    if (lstat(path.c_str(), &entry) != 0) {
      if (errno == ENOENT)
        return path; /* made by the rename */
      why = std::strerror(errno);
      return "";
    }
    if (S_ISLNK(entry.st_mode)) {
      // links counts links followed so far; at MAX_LINKS the next one fails with ELOOP.
      if (links == MAX_LINKS) {
        why = std::strerror(ELOOP);
        return "";
      }
      std::error_code ec;
      fs::path to = fs::read_symlink(path, ec);
      if (ec) {
        why = ec.message();
        return "";
      }
      // A relative target is taken from the link's folder: "out/a.mp4" pointing to "../b.mp4"
      // becomes "out/../b.mp4".
      path = to.is_absolute() ? to.string() : (fs::path(parentOf(path)) / to).string();
      while (path.size() > 1 && path.back() == '/')
        path.pop_back();
      continue;
    }
    // A folder in place of a file, a file in place of a frames folder, or a frames folder that is
    // not empty, is refused.
    if (S_ISDIR(entry.st_mode) != folder || (folder && !isEmptyFolder(path))) {
      why = folder ? "exists and is not an empty folder" : "is a folder";
      return "";
    }
    if (isMountPoint(path)) {
      why = folder ? "is a mount point, which cannot be replaced: name a new folder "
                     "inside it"
                   : "is a mount point, which cannot be replaced";
      return "";
    }
    if (stickyForUs(path, entry)) {
      why = "belongs to another user in a folder where only owners may replace "
            "entries";
      return "";
    }
    return path;
  }
}
