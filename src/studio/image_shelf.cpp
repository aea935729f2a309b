#include "studio/image_shelf.h"

#include <algorithm>

ImageShelf::ImageShelf(int64_t settledNs) : settledNs_(settledNs) {
  spriteImageShelf = this;
}

ImageShelf::~ImageShelf() {
  if (spriteImageShelf == this)
    spriteImageShelf = nullptr;
}

bool ImageShelf::find(const std::string &path, Image &image) {
  askedNs_ = fileClockNs();
  auto it = byPath_.find(path);
  if (it == byPath_.end())
    return false;
  FileStamp now = stampFile(path);
  if (!now.exists || now != it->second.stamp)
    return false; /* decoded afresh, and shelved in its place */
  image = it->second.image;
  return true;
}

/* The file is looked at after the decode: one that changed while it was
   read, or shortly before, is too new to be shared. */
void ImageShelf::decoded(const std::string &path, const Image &image) {
  FileStamp stamp = stampFile(path);
  if (!stamp.exists ||
      std::max(stamp.modifiedNs, stamp.changedNs) > askedNs_ - settledNs_)
    return;
  try {
    pathOf_.emplace(image.holders, path);
    try {
      Entry &entry = byPath_[path];
      if (entry.image.holders) /* an older decode: its holders keep it, unshared */
        pathOf_.erase(entry.image.holders);
      entry = Entry{stamp, image};
    } catch (...) {
      pathOf_.erase(image.holders);
    }
  } catch (...) {
    /* no memory to shelve it: the next load decodes, as the player's do */
  }
}

void ImageShelf::released(const long *holders) {
  auto it = pathOf_.find(holders);
  if (it == pathOf_.end())
    return;
  byPath_.erase(it->second);
  pathOf_.erase(it);
}
