/* An image that a script loads and draws centred on a position, scaled,
   rotated about its centre and faded. Knows nothing of Lua. */
#ifndef QM_SCENE_SPRITE_H
#define QM_SCENE_SPRITE_H

#include <SDL_rect.h>

#include <cstdint>
#include <string>

struct SDL_Surface;
struct SDL_Texture;
struct SpriteDraw;

/* States: empty (nothing held), loaded (surface and texture), surface only
   (decoded, but no texture could be made). Copies share the image: surface
   and texture are released once, by the last of their holders. */
struct Sprite {
  bool loaded = false; /* texture holds the image of the last good load */
  float x = 0;         /* centre, in window pixels */
  float y = 0;
  float scale = 1.0f;
  float rotation = 0; /* degrees, clockwise on screen */
  float width = 0;    /* of the last decoded image */
  float height = 0;
  float alpha = 1.0f; /* 1 opaque, 0 transparent; not clamped */
  bool visible = true;
  SDL_Rect dstRect = {0, 0, 0, 0}; /* the whole draw's, written by each render */
  SDL_Surface *surface = nullptr;  /* the decoded image, shared by copies */
  SDL_Texture *texture = nullptr;  /* of surface, on sdlRenderer; shared too */
  long *holders = nullptr;         /* sprites sharing surface; null if none */

  Sprite() = default;
  /* The copy holds the source's image too; it allocates nothing. */
  Sprite(const Sprite &other);
  Sprite &operator=(const Sprite &other) = delete;
  ~Sprite();

  void setVisible(float v);
  void setPosRotScaleAlpha(float x, float y, float rotation, float scale, float alpha);
  void load(std::string path);
  void unload();
  void render();
};

/* Given every draw instead of the drawing target, with its opacity byte, so
   a program can draw elsewhere (a capture records the draws and replays them
   on other threads). Must not throw. Null: drawn at once. */
extern void (*spriteDrawSink)(const Sprite &sprite, const SpriteDraw &draw,
                              uint8_t alpha);

/* Told of every load, with the path and whether the sprite holds the image
   now, so a program can report or watch images. Null: nobody is told. */
extern void (*spriteLoadObserver)(const std::string &path, bool loaded);

/* Lets a load share an image that sprites already hold instead of decoding
   its file again, for a program that runs one script state after another
   over the same files. Null, as in the player: every load decodes afresh.
   Its calls come from loads and releases, so they must not throw. */
struct SpriteImageShelf {
  /* What the sprites that hold one image share. */
  struct Image {
    SDL_Surface *surface = nullptr;
    SDL_Texture *texture = nullptr;
    long *holders = nullptr;
  };
  /* True with an image of path that some sprite holds, loaded and still
     what the file holds; false to have the file decoded. */
  virtual bool find(const std::string &path, Image &image) = 0;
  /* The load that asked last, and found nothing, decoded path into image. */
  virtual void decoded(const std::string &path, const Image &image) = 0;
  /* The last holder of the image counted by holders let it go. */
  virtual void released(const long *holders) = 0;

protected:
  ~SpriteImageShelf() = default;
};
extern SpriteImageShelf *spriteImageShelf;

#endif
