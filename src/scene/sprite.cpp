#include "scene/sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include "common/globals.h"
#include "scene/sprite_geometry.h"

void (*spriteLoadObserver)(const std::string &path, bool loaded) = nullptr;

/* Each release clears its field in the same step, so nothing is freed twice. */
static void releaseImage(Sprite &sprite) {
  if (sprite.surface) {
    SDL_FreeSurface(sprite.surface);
    sprite.surface = nullptr;
  }
  if (sprite.texture) {
    SDL_DestroyTexture(sprite.texture);
    sprite.texture = nullptr;
  }
}

/* From a held surface to the loaded state, or to surface only on failure. */
static void makeTexture(Sprite &sprite) {
  sprite.texture = SDL_CreateTextureFromSurface(sdlRenderer, sprite.surface);
  if (!sprite.texture)
    return;
  SDL_SetTextureBlendMode(sprite.texture, SDL_BLENDMODE_BLEND);
  sprite.loaded = true;
}

Sprite::Sprite(const Sprite &other)
    : x(other.x), y(other.y), scale(other.scale), rotation(other.rotation),
      width(other.width), height(other.height), alpha(other.alpha),
      visible(other.visible), dstRect(other.dstRect) {
  if (!other.surface)
    return;
  surface = SDL_DuplicateSurface(other.surface);
  /* A surface-only source gives a surface-only copy; a failed duplication an
     empty one. */
  if (surface && other.loaded)
    makeTexture(*this);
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
  surface = IMG_Load(path.c_str());
  if (surface) {
    width = static_cast<float>(surface->w);
    height = static_cast<float>(surface->h);
    makeTexture(*this);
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
  dstRect = clampToDrawable(spriteDestRect(x, y, width, height, scale));
  SDL_SetTextureAlphaMod(texture, spriteAlphaByte(alpha));
  SDL_RenderCopyEx(sdlRenderer, texture, nullptr, &dstRect, spriteDrawAngle(rotation),
                   nullptr, SDL_FLIP_NONE);
}
