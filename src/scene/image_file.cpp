#include "scene/image_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "scene/image_header.h"

bool (*imageDecodeShouldStop)() = nullptr;

static bool readFromFile(void *source, uint64_t offset, unsigned char *out,
                         size_t count) {
  FILE *file = static_cast<FILE *>(source);
  return offset <= INT64_MAX && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
         fread(out, 1, count, file) == count;
}

static void setSystemError() { SDL_SetError("%s", std::strerror(errno)); }

static const char *const NOT_REGULAR = "not a regular file";

/* The file, opened for reading only if it is a regular one. stat keeps the
   open away from devices; O_NONBLOCK keeps a path swapped for a FIFO in
   between from waiting for a writer, and fstat then refuses it. On a regular
   file O_NONBLOCK changes nothing. */
static FILE *openRegularFile(const char *path) {
  struct stat info;
  if (stat(path, &info) != 0) {
    setSystemError();
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    SDL_SetError("%s", NOT_REGULAR);
    return nullptr;
  }
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    setSystemError();
    return nullptr;
  }
  FILE *file = nullptr;
  if (fstat(fd, &info) != 0)
    setSystemError();
  else if (!S_ISREG(info.st_mode))
    SDL_SetError("%s", NOT_REGULAR);
  else if (!(file = fdopen(fd, "rb")))
    setSystemError();
  if (!file)
    close(fd);
  return file;
}

/* False, with the reason, for a side above the limit. */
static bool fitsTexture(const DeclaredSize &size, int maxWidth, int maxHeight) {
  if (!size.known)
    return true;
  if (size.width > static_cast<uint32_t>(maxWidth)) {
    SDL_SetError("is %u px wide; the largest texture here is %d", size.width, maxWidth);
    return false;
  }
  if (size.height > static_cast<uint32_t>(maxHeight)) {
    SDL_SetError("is %u px high; the largest texture here is %d", size.height, maxHeight);
    return false;
  }
  return true;
}

/* A stream over another that reads nothing once imageDecodeShouldStop says
   so; the decoder then fails as on a short file. */
static size_t SDLCALL readUnlessStopped(SDL_RWops *rw, void *out, size_t size,
                                        size_t count) {
  if (imageDecodeShouldStop()) {
    rw->hidden.unknown.data2 = rw; /* marks the stop */
    return 0;
  }
  return SDL_RWread(static_cast<SDL_RWops *>(rw->hidden.unknown.data1), out, size, count);
}

static Sint64 SDLCALL seekInner(SDL_RWops *rw, Sint64 offset, int whence) {
  return SDL_RWseek(static_cast<SDL_RWops *>(rw->hidden.unknown.data1), offset, whence);
}

static Sint64 SDLCALL sizeOfInner(SDL_RWops *rw) {
  return SDL_RWsize(static_cast<SDL_RWops *>(rw->hidden.unknown.data1));
}

static size_t SDLCALL writeNothing(SDL_RWops *, const void *, size_t, size_t) {
  return 0;
}

static int SDLCALL closeBoth(SDL_RWops *rw) {
  int status = SDL_RWclose(static_cast<SDL_RWops *>(rw->hidden.unknown.data1));
  SDL_FreeRW(rw);
  return status;
}

static SDL_RWops *stoppable(SDL_RWops *inner) {
  SDL_RWops *rw = SDL_AllocRW();
  if (!rw) {
    SDL_RWclose(inner);
    return nullptr;
  }
  rw->size = sizeOfInner;
  rw->seek = seekInner;
  rw->read = readUnlessStopped;
  rw->write = writeNothing;
  rw->close = closeBoth;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = inner;
  rw->hidden.unknown.data2 = nullptr;
  return rw;
}

SDL_Surface *decodeImageFile(const char *path, int maxWidth, int maxHeight) {
  FILE *file = openRegularFile(path);
  if (!file)
    return nullptr;
  bool fits = fitsTexture(declaredImageSize(readFromFile, file), maxWidth, maxHeight);
  SDL_RWops *stream = nullptr;
  if (fits && fseeko(file, 0, SEEK_SET) != 0)
    setSystemError();
  else if (fits)
    stream = SDL_RWFromFP(file, SDL_TRUE);
  if (!stream) {
    fclose(file);
    return nullptr;
  }
  bool watched = imageDecodeShouldStop != nullptr;
  if (watched && !(stream = stoppable(stream)))
    return nullptr;
  /* Kept open across the decoding, to tell a stop from a bad file. */
  const char *dot = std::strrchr(path, '.'); /* IMG_Load's own type hint */
  SDL_Surface *image = IMG_LoadTyped_RW(stream, 0, dot ? dot + 1 : nullptr);
  /* Asked once more at the end: its texture would be the next long step. */
  bool stopped =
      watched && (stream->hidden.unknown.data2 != nullptr || imageDecodeShouldStop());
  SDL_RWclose(stream);
  if (stopped) {
    SDL_FreeSurface(image); /* should the decoder have made one of what it had */
    SDL_SetError("decoding stopped: the script ran out of time");
    return nullptr;
  }
  return image;
}
