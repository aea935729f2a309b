#include "studio/file_watch.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

bool FileStamp::operator==(const FileStamp &o) const {
  return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
         modifiedNs == o.modifiedNs && changedNs == o.changedNs;
}

static int64_t nanoseconds(const struct timespec &t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t fileClockNs() {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t); /* the clock file times are kept in */
  return nanoseconds(t);
}

FileStamp stampFile(const std::string &path) {
  FileStamp stamp;
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return stamp;
  stamp.exists = true;
  stamp.device = static_cast<uint64_t>(st.st_dev);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.modifiedNs = nanoseconds(st.st_mtim);
  stamp.changedNs = nanoseconds(st.st_ctim);
  return stamp;
}

static const FileWatch::Entry *findEntry(const std::vector<FileWatch::Entry> &entries,
                                         const std::string &path) {
  for (const FileWatch::Entry &e : entries)
    if (e.path == path)
      return &e;
  return nullptr;
}

/* The times of an empty file can be the last save's: only looks count. */
static bool lookedEmptyLongEnough(const FileWatch::Entry &e, uint32_t nowMs) {
  return static_cast<uint32_t>(nowMs - e.changedMs) >= FileWatch::EMPTY_SETTLE_MS;
}

void FileWatch::setFiles(const std::vector<std::string> &paths) {
  /* Indexed: a show may load thousands of images. */
  std::unordered_map<std::string, const Entry *> watched;
  for (const Entry &e : entries_)
    watched.emplace(e.path, &e);
  std::unordered_set<std::string> taken;
  std::vector<Entry> next;
  for (const std::string &path : paths) {
    if (!taken.insert(path).second)
      continue;
    auto old = watched.find(path);
    if (old != watched.end()) {
      next.push_back(*old->second);
    } else {
      FileStamp now = stampFile(path);
      next.push_back(Entry{path, now, now, lastPollMs_});
    }
  }
  entries_.swap(next);
}

void FileWatch::markSeen() {
  for (Entry &e : entries_)
    e.seen = e.last;
}

bool FileWatch::poll(uint32_t nowMs, int64_t clockNs) {
  if (polled_ && static_cast<uint32_t>(nowMs - lastPollMs_) < intervalMs_)
    return false;
  polled_ = true;
  lastPollMs_ = nowMs;
  bool changed = false;
  size_t others = entries_.empty() ? 0 : entries_.size() - 1;
  size_t looks = std::min(others, LOOKS_PER_POLL);
  for (size_t k = 0; k <= looks && k < entries_.size(); k++) {
    Entry &e = entries_[k == 0 ? 0 : 1 + (turn_ + k - 1) % others];
    FileStamp now = stampFile(e.path);
    if (now != e.last) {
      e.last = now;
      e.changedMs = nowMs;
    }
    /* A file deleted and not yet created again waits for the new one. */
    if (!now.exists || now == e.seen)
      continue;
    if (now.size == 0) {
      changed = changed || lookedEmptyLongEnough(e, nowMs);
      continue;
    }
    /* Settled when the file system's own times say it was last touched long
       enough ago, so a slow frame loop costs no extra look; or, should its
       clock be off, when it has looked the same that long. */
    int64_t touchedNs = std::max(now.modifiedNs, now.changedNs);
    if (clockNs - touchedNs >= static_cast<int64_t>(settleMs_) * 1000000 ||
        static_cast<uint32_t>(nowMs - e.changedMs) >= settleMs_)
      changed = true;
  }
  if (others > 0)
    turn_ = (turn_ + looks) % others;
  return changed;
}

bool FileWatch::settledEmpty(const std::string &path) const {
  const Entry *e = findEntry(entries_, path);
  return e && polled_ && e->last.exists && e->last.size == 0 &&
         lookedEmptyLongEnough(*e, lastPollMs_);
}
