#include "scene/sprite.h"

#include <SDL.h>

#include <new>

#include "common/globals.h"
#include "scene/image_file.h"
#include "scene/sprite_geometry.h"

void (*spriteLoadObserver)(const std::string &path, bool loaded) = nullptr;
SpriteImageShelf *spriteImageShelf = nullptr;
void (*spriteDrawSink)(const Sprite &sprite, const SpriteDraw &draw,
                       uint8_t alpha) = nullptr;

/* Lets go of the image held. The last holder releases it, each part once, and
   every holder clears its fields in the same step, so nothing is freed twice
   or used after its release. */
static void releaseImage(Sprite &sprite) {
  if (sprite.holders && --*sprite.holders == 0) {
    if (sprite.surface)
      SDL_FreeSurface(sprite.surface);
    if (sprite.texture)
      SDL_DestroyTexture(sprite.texture);
    if (spriteImageShelf)
      spriteImageShelf->released(sprite.holders);
    delete sprite.holders;
  }
  sprite.surface = nullptr;
  sprite.texture = nullptr;
  sprite.holders = nullptr;
}

/* From a held surface to the loaded state, or to surface only on failure. */
static void makeTexture(Sprite &sprite) {
  sprite.texture = SDL_CreateTextureFromSurface(sdlRenderer, sprite.surface);
  if (!sprite.texture)
    return;
  SDL_SetTextureBlendMode(sprite.texture, SDL_BLENDMODE_BLEND);
  sprite.loaded = true;
}

/* The shelf's image of path, shared as a copy shares it; false when it has
   none. */
static bool takeShelvedImage(Sprite &sprite, const std::string &path) {
  SpriteImageShelf::Image image;
  if (!spriteImageShelf || !spriteImageShelf->find(path, image))
    return false;
  sprite.surface = image.surface;
  sprite.texture = image.texture;
  sprite.holders = image.holders;
  ++*sprite.holders;
  sprite.width = static_cast<float>(image.surface->w);
  sprite.height = static_cast<float>(image.surface->h);
  sprite.loaded = true;
  return true;
}

/* The largest image a texture of the drawing target can hold: an image above
   it could never be drawn, so it is refused before it is decoded. */
static void textureLimits(int &width, int &height) {
  SDL_RendererInfo info;
  if (!sdlRenderer || SDL_GetRendererInfo(sdlRenderer, &info) != 0)
    info.max_texture_width = info.max_texture_height = 0;
  width =
      info.max_texture_width > 0 ? info.max_texture_width : UNBOUNDED_TARGET_IMAGE_LIMIT;
  height = info.max_texture_height > 0 ? info.max_texture_height
                                       : UNBOUNDED_TARGET_IMAGE_LIMIT;
}

Sprite::Sprite(const Sprite &other)
    : loaded(other.loaded), x(other.x), y(other.y), scale(other.scale),
      rotation(other.rotation), width(other.width), height(other.height),
      alpha(other.alpha), visible(other.visible), dstRect(other.dstRect),
      surface(other.surface), texture(other.texture), holders(other.holders) {
  if (holders)
    ++*holders;
}

Sprite::~Sprite() { releaseImage(*this); }

void Sprite::setVisible(float v) { visible = (v != 0.0f); }

void Sprite::setPosRotScaleAlpha(float x, float y, float rotation, float scale,
                                 float alpha) {
  this->x = x;
  this->y = y;
  this->rotation = rotation;
  this->scale = scale;
  this->alpha = alpha;
}

void Sprite::load(std::string path) {
  loaded = false;
  releaseImage(*this); /* the earlier image is gone, whatever follows */
  if (takeShelvedImage(*this, path)) {
    if (spriteLoadObserver)
      spriteLoadObserver(path, loaded);
    return;
  }
  int maxWidth, maxHeight;
  textureLimits(maxWidth, maxHeight);
  surface = decodeImageFile(path.c_str(), maxWidth, maxHeight);
  if (surface) {
    holders = new (std::nothrow) long(1);
    if (!holders) { /* no memory to share it: fails like a file that did not decode */
      SDL_OutOfMemory();
      SDL_FreeSurface(surface);
      surface = nullptr;
    }
  }
  if (surface) {
    width = static_cast<float>(surface->w);
    height = static_cast<float>(surface->h);
    makeTexture(*this);
    if (loaded && spriteImageShelf)
      spriteImageShelf->decoded(path, {surface, texture, holders});
  }
  if (spriteLoadObserver)
    spriteLoadObserver(path, loaded);
}

void Sprite::unload() {
  if (!loaded)
    return;
  releaseImage(*this);
  loaded = false;
}

/* Called per sprite per frame: two drawing calls, no allocation. */
void Sprite::render() {
  if (!loaded || !visible)
    return;
  dstRect = spriteDestRect(x, y, width, height, scale);
  SpriteDraw draw =
      spriteClippedDraw(spriteDestBox(x, y, width, height, scale), surface->w, surface->h,
                        spriteDrawAngle(rotation), WINDOW_WIDTH, WINDOW_HEIGHT);
  if (spriteDrawSink) {
    spriteDrawSink(*this, draw, spriteAlphaByte(alpha));
    return;
  }
  SDL_SetTextureAlphaMod(texture, spriteAlphaByte(alpha));
  SDL_RenderCopyExF(sdlRenderer, texture, draw.wholeTexture ? nullptr : &draw.src,
                    &draw.dst, draw.angle, nullptr, SDL_FLIP_NONE);
}
