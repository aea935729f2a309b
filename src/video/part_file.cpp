#include "video/part_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

static const char *const PART_MARK = ".part-";
static const size_t RANDOM_CHARS = 6; /* mkstemp's XXXXXX */
static const size_t USUAL_NAME_MAX = 255;

std::string partPrefix(const std::string &target) {
  fs::path path(target);
  std::string folder = path.parent_path().string();
  if (folder.empty())
    folder = ".";
  std::string name = path.filename().string();
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  size_t most = limit > 0 ? static_cast<size_t>(limit) : USUAL_NAME_MAX;
  size_t added = 1 + std::strlen(PART_MARK) + RANDOM_CHARS; /* the dot and the tail */
  if (most > added && name.size() > most - added) {
    size_t cut = most - added; /* a UTF-8 character is kept whole or left out */
    while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80)
      cut--;
    name.resize(cut);
  }
  return folder + "/." + name + PART_MARK;
}

static bool samePlace(const std::string &path, int fd) {
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         opened.st_nlink > 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

int makePart(const std::string &prefix, bool folder, std::string &path) {
  for (int attempt = 0; attempt < 8; attempt++) {
    std::string name = prefix + std::string(RANDOM_CHARS, 'X');
    int fd;
    if (folder) {
      if (!mkdtemp(name.data()))
        return -1;
      fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) {
        int error = errno;
        rmdir(name.c_str());
        errno = error;
        return -1;
      }
    } else {
      fd = mkostemp(name.data(), O_CLOEXEC);
      if (fd < 0)
        return -1;
    }
    /* Waits only while another capture's clean-up looks at it. Where there
       are no locks the temporary is simply not told apart. */
    flock(fd, LOCK_EX);
    /* That clean-up may have found it unlocked, just made, and removed it. */
    if (samePlace(name, fd)) {
      path = name;
      return fd;
    }
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

static bool isPartName(const std::string &name, const std::string &start) {
  if (name.size() != start.size() + RANDOM_CHARS || name.compare(0, start.size(), start))
    return false;
  for (size_t i = start.size(); i < name.size(); i++)
    if (!std::isalnum(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

/* Removed only while its lock is held, so that its maker, should it be
   alive after all, sees it gone and makes another. */
static bool removeIfDead(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return false;
  struct stat entry;
  bool removed = false;
  if (fstat(fd, &entry) == 0 && (S_ISREG(entry.st_mode) || S_ISDIR(entry.st_mode)) &&
      flock(fd, LOCK_EX | LOCK_NB) == 0 && samePlace(path, fd)) {
    std::error_code ec;
    removed = S_ISDIR(entry.st_mode) ? fs::remove_all(path, ec) > 0 && !ec
                                     : unlink(path.c_str()) == 0;
  }
  close(fd);
  return removed;
}

std::vector<std::string> removeDeadParts(const std::string &prefix) {
  fs::path folder = fs::path(prefix).parent_path();
  std::string start = fs::path(prefix).filename().string();
  std::vector<std::string> removed;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (isPartName(name, start) && removeIfDead(entry.path().string()))
      removed.push_back(name);
  }
  return removed;
}
