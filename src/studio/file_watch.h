/* Notices that files changed on disk, by polling stat() from the main loop:
   no thread, and every way editors save (in place, renamed over, deleted and
   created) changes what stat() says. */
#ifndef QM_STUDIO_FILE_WATCH_H
#define QM_STUDIO_FILE_WATCH_H

#include <cstdint>
#include <string>
#include <vector>

/* What stat() says about a file; a missing file has exists false. */
struct FileStamp {
  bool exists = false;
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileStamp &o) const;
  bool operator!=(const FileStamp &o) const { return !(*this == o); }
};

FileStamp stampFile(const std::string &path);
/* Now, in the clock the file system's times are kept in. */
int64_t fileClockNs();

class FileWatch {
public:
  /* Polls at most once per interval; a change counts once the file has
     looked the same for settleMs, so a save in progress is not read
     half-written. An empty file, what a save that truncates first shows
     until it writes (often with the times of the save before), has to be
     seen empty by the looks themselves for EMPTY_SETTLE_MS. */
  static const uint32_t EMPTY_SETTLE_MS = 250;
  explicit FileWatch(uint32_t intervalMs = 10, uint32_t settleMs = 30)
      : intervalMs_(intervalMs), settleMs_(settleMs) {}

  /* Beyond the first file, one poll looks at this many at most, taking
     turns, so that a show of thousands of images does not spend its frames
     on stat(): each is looked at every (files - 1) / LOOKS_PER_POLL polls. */
  static constexpr size_t LOOKS_PER_POLL = 64;

  /* Watches exactly these paths, the first of them at every poll: one
     already watched keeps what was seen of it, a new one is taken as seen
     in its state now. */
  void setFiles(const std::vector<std::string> &paths);
  /* True when a watched file exists, differs from what was seen, and has
     settled: its times are settleMs older than clockNs (fileClockNs()), or
     it has looked the same for settleMs of nowMs; empty, only the latter
     counts, for EMPTY_SETTLE_MS. */
  bool poll(uint32_t nowMs, int64_t clockNs);
  /* The last poll saw path empty, as the polls had for EMPTY_SETTLE_MS: an
     empty read of it is what the file holds, not a save under way. */
  bool settledEmpty(const std::string &path) const;
  /* Takes the state of the last poll as seen: called after the reload that a
     change caused, so a save made during the reload is still noticed. */
  void markSeen();

  struct Entry {
    std::string path;
    FileStamp seen;     /* as at the last reload */
    FileStamp last;     /* as at the last poll */
    uint32_t changedMs; /* when the last poll saw it change */
  };

private:
  std::vector<Entry> entries_;
  uint32_t intervalMs_, settleMs_;
  uint32_t lastPollMs_ = 0;
  bool polled_ = false;
  size_t turn_ = 0; /* where the next poll's looks begin, after the first file */
};

#endif
