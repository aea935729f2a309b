/* Decoding an image file for a sprite, refusing what could block or never be
   drawn before any decoding starts. */
#ifndef QM_SCENE_IMAGE_FILE_H
#define QM_SCENE_IMAGE_FILE_H

struct SDL_Surface;

/* The largest side accepted when the drawing target names no limit (SDL's
   software renderer says 0): its textures are plain memory, and an RGBA
   image of 16384 x 16384 already takes 1 GiB, held twice (image and
   texture). It is also the limit of the GL renderers here (Mesa's), so a show
   that loads headless loads on them too. */
const int UNBOUNDED_TARGET_IMAGE_LIMIT = 16384;

/* Asked before every read of a decoding and once at its end: true gives the
   image up, as a large one can take seconds that no script check sees.
   Null (the default) decodes to the end. */
extern bool (*imageDecodeShouldStop)();

/* The decoded image at path, or null when the path is not a regular file
   after following symbolic links (a FIFO, a directory, a device: none is
   ever opened in a way that can wait), when its header declares a side
   above maxWidth or maxHeight, when it does not decode, or when the decoding
   was given up. The format is found as IMG_Load finds it: by content, the
   extension as a hint. On null, SDL_GetError() says why. */
SDL_Surface *decodeImageFile(const char *path, int maxWidth, int maxHeight);

#endif
