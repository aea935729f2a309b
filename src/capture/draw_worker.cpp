#include "capture/draw_worker.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

/* A texture not drawn in this many of the worker's frames is let go: memory
   stays with the images in use, and one drawn again is simply made again. */
static const uint64_t UNUSED_FRAMES = 120;

/* SDL converts a surface through its blit map, which it writes: two workers
   must not make textures of one image at once. */
static std::mutex textureMaking;

/* SDL's switch of GL contexts writes state of its own and, under X, swaps
   Xlib's process-wide error handler: one thread switches at a time. */
static std::mutex contextSwitching;

bool DrawWorker::open(int width, int height) {
  if (!target_.open(width, height)) {
    error_ = std::string("cannot make the drawing target: ") + SDL_GetError();
    return false;
  }
  letGo();
  return true;
}

void DrawWorker::take() {
  std::lock_guard<std::mutex> lock(contextSwitching);
  SDL_Renderer *renderer = target_.renderer();
  SDL_RenderClear(renderer);
  SDL_RenderFlush(renderer); /* running it makes the context current */
}

void DrawWorker::letGo() {
  std::lock_guard<std::mutex> lock(contextSwitching);
  target_.letGo();
}

void DrawWorker::close() {
  target_.close(); /* its textures with it */
  textures_.clear();
  textureBytes_ = 0;
}

/* The texture as the player's load makes it (sprite.cpp). */
SDL_Texture *DrawWorker::texture(const RecordedDraw &draw) {
  auto found = textures_.find(draw.image);
  if (found != textures_.end()) {
    found->second.lastFrame = frames_;
    return found->second.texture;
  }
  SDL_Texture *made;
  {
    std::lock_guard<std::mutex> lock(textureMaking);
    made = SDL_CreateTextureFromSurface(target_.renderer(), draw.surface);
  }
  if (!made) {
    error_ = std::string("cannot make a texture: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
  size_t bytes = static_cast<size_t>(draw.surface->w) * draw.surface->h * 4;
  textures_.emplace(draw.image, Texture{made, frames_, bytes});
  textureBytes_ += bytes;
  return made;
}

void DrawWorker::forgetUnused() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frames_ - it->second.lastFrame <= UNUSED_FRAMES) {
      ++it;
      continue;
    }
    SDL_DestroyTexture(it->second.texture);
    textureBytes_ -= it->second.bytes;
    it = textures_.erase(it);
  }
}

/* A show that loads a new image every frame (an animation from files) would
   otherwise keep 120 frames of them: the longest unused go first, and never
   one this frame draws. */
void DrawWorker::keepWithinBudget() {
  std::vector<std::pair<uint64_t, uint64_t>> byAge; /* last frame, image */
  for (const auto &entry : textures_)
    if (entry.second.lastFrame < frames_)
      byAge.push_back({entry.second.lastFrame, entry.first});
  std::sort(byAge.begin(), byAge.end());
  for (const auto &old : byAge) {
    if (textureBytes_ <= textureBudget_)
      break;
    auto it = textures_.find(old.second);
    SDL_DestroyTexture(it->second.texture);
    textureBytes_ -= it->second.bytes;
    textures_.erase(it);
  }
}

/* The player's frame: clearFrame, then Sprite::render's two calls a draw. */
bool DrawWorker::draw(const DrawList &list, uint8_t *bgra) {
  frames_++;
  SDL_Renderer *renderer = target_.renderer();
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  for (const RecordedDraw &d : list.draws) {
    SDL_Texture *texture = this->texture(d);
    if (!texture)
      return false;
    SDL_SetTextureAlphaMod(texture, d.alpha);
    SDL_RenderCopyExF(renderer, texture, d.draw.wholeTexture ? nullptr : &d.draw.src,
                      &d.draw.dst, d.draw.angle, nullptr, SDL_FLIP_NONE);
  }
  if (!target_.read(bgra)) {
    error_ = std::string("cannot read the picture: ") + SDL_GetError();
    return false;
  }
  if (frames_ % UNUSED_FRAMES == 0)
    forgetUnused();
  if (textureBytes_ > textureBudget_)
    keepWithinBudget();
  return true;
}
