#include "scene/image_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "scene/image_header.h"

static bool readFromFile(void *source, uint64_t offset, unsigned char *out,
                         size_t count) {
  FILE *file = static_cast<FILE *>(source);
  return offset <= INT64_MAX && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
         fread(out, 1, count, file) == count;
}

/* The file, opened for reading only if it is a regular one. stat keeps the
   open away from devices; O_NONBLOCK keeps a path swapped for a FIFO in
   between from waiting for a writer, and fstat then refuses it. On a regular
   file O_NONBLOCK changes nothing. */
static FILE *openRegularFile(const char *path) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
    return nullptr;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  FILE *file = nullptr;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    file = fdopen(fd, "rb");
  if (!file)
    close(fd);
  return file;
}

SDL_Surface *decodeImageFile(const char *path, int maxWidth, int maxHeight) {
  FILE *file = openRegularFile(path);
  if (!file)
    return nullptr;
  DeclaredSize size = declaredImageSize(readFromFile, file);
  bool tooLarge = size.known && (size.width > static_cast<uint32_t>(maxWidth) ||
                                 size.height > static_cast<uint32_t>(maxHeight));
  SDL_RWops *stream = nullptr;
  if (!tooLarge && fseeko(file, 0, SEEK_SET) == 0)
    stream = SDL_RWFromFP(file, SDL_TRUE);
  if (!stream) {
    fclose(file);
    return nullptr;
  }
  const char *dot = std::strrchr(path, '.'); /* IMG_Load's own type hint */
  return IMG_LoadTyped_RW(stream, 1, dot ? dot + 1 : nullptr);
}
