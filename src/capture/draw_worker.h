/* One drawing worker of a capture: a drawing target of its own and the
   textures of the images it has drawn, on which it draws recorded frames
   again with the player's own drawing calls and reads them back. Opened and
   closed on the thread that started the video; drawn with on one thread at
   a time. */
#ifndef QM_CAPTURE_DRAW_WORKER_H
#define QM_CAPTURE_DRAW_WORKER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "capture/draw_list.h"
#include "capture/offscreen_target.h"

struct SDL_Texture;

/* Texture bytes a worker keeps past its current frame. */
const size_t TEXTURE_BUDGET = static_cast<size_t>(256) << 20;

class DrawWorker {
public:
  explicit DrawWorker(size_t textureBudget = TEXTURE_BUDGET)
      : textureBudget_(textureBudget) {}

  /* False with error() set. The target is let go for another thread. */
  bool open(int width, int height);
  /* The list drawn and read back into bgra (8-bit BGRA, rows packed); false
     with error() set. */
  bool draw(const DrawList &list, uint8_t *bgra);
  /* On the drawing thread: the target's context made current there, before
     the first frame; let go before the thread ends. */
  void take();
  void letGo();
  void close();
  const std::string &error() const { return error_; }
  /* The pixels of the textures kept. */
  size_t textureBytes() const { return textureBytes_; }

private:
  SDL_Texture *texture(const RecordedDraw &draw);
  void forgetUnused();
  void keepWithinBudget();

  struct Texture {
    SDL_Texture *texture;
    uint64_t lastFrame; /* of this worker's own count */
    size_t bytes;
  };
  OffscreenTarget target_;
  std::unordered_map<uint64_t, Texture> textures_; /* by image number */
  uint64_t frames_ = 0;
  size_t textureBudget_, textureBytes_ = 0;
  std::string error_;
};

#endif
