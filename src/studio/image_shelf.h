/* The studio's shelf of images: the script state a reload makes shares the
   images the running state holds, for every file that did not change since
   it was decoded, so a reload costs what the script's own work costs. It
   holds no image itself: an image goes when its last sprite lets go of it,
   as without the shelf, and what a sprite shows is what a fresh decode of
   its file would show. */
#ifndef QM_STUDIO_IMAGE_SHELF_H
#define QM_STUDIO_IMAGE_SHELF_H

#include <cstdint>
#include <string>
#include <unordered_map>

#include "scene/sprite.h"
#include "studio/file_watch.h"

/* A file changed less than this before it was decoded could change again
   and keep its size and times, which file systems keep only so finely
   (FAT to 2 s): its image is not shared. */
const int64_t SHELF_SETTLED_NS = 2000000000;

class ImageShelf : public SpriteImageShelf {
public:
  /* Installed as the sprites' shelf for its lifetime. */
  explicit ImageShelf(int64_t settledNs = SHELF_SETTLED_NS);
  ~ImageShelf();
  ImageShelf(const ImageShelf &) = delete;
  ImageShelf &operator=(const ImageShelf &) = delete;

  bool find(const std::string &path, Image &image) override;
  void decoded(const std::string &path, const Image &image) override;
  void released(const long *holders) override;

private:
  struct Entry {
    FileStamp stamp; /* the file as it was decoded */
    Image image;
  };
  int64_t settledNs_;
  int64_t askedNs_ = 0; /* when the last find looked, before its decode */
  std::unordered_map<std::string, Entry> byPath_;
  std::unordered_map<const long *, std::string> pathOf_;
};

#endif
