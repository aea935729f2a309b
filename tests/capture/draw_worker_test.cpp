/* A drawing worker on SDL's software renderer: recorded frames drawn again
   as recorded, and the textures it keeps within its budget, even for a show
   that draws a new image every frame. */
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "capture/draw_worker.h"

namespace {

const int SIDE = 8, IMAGES = 5;
const size_t IMAGE_BYTES = SIDE * SIDE * 4;

class DrawWorkerTest : public testing::Test {
protected:
  std::vector<SDL_Surface *> surfaces;

  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override {
    for (SDL_Surface *s : surfaces)
      SDL_FreeSurface(s);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  /* An image of one grey level, its number the level. */
  RecordedDraw draw(uint8_t level, int x) {
    SDL_Surface *s =
        SDL_CreateRGBSurfaceWithFormat(0, SIDE, SIDE, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, level, level, level));
    surfaces.push_back(s);
    SpriteDraw where{true, {0, 0, SIDE, SIDE}, {float(x), 0, SIDE, SIDE}, 0};
    return RecordedDraw{level, s, where, 255};
  }
};

/* The grey level at x of a frame read back (BGRA). */
int levelAt(const std::vector<uint8_t> &bgra, int x) {
  return bgra[(SIDE / 2 * SIDE * IMAGES + x) * 4];
}

} // namespace

TEST_F(DrawWorkerTest, AnAnimationStaysWithinTheBudget) {
  DrawWorker worker(2 * IMAGE_BYTES);
  ASSERT_TRUE(worker.open(SIDE * IMAGES, SIDE)) << worker.error();
  std::vector<uint8_t> bgra(IMAGE_BYTES * IMAGES);
  for (int frame = 1; frame <= 40; frame++) { /* a new image every frame */
    DrawList list;
    list.draws.push_back(draw(static_cast<uint8_t>(frame * 5), 0));
    ASSERT_TRUE(worker.draw(list, bgra.data())) << worker.error();
    EXPECT_EQ(levelAt(bgra, SIDE / 2), frame * 5);
    EXPECT_LE(worker.textureBytes(), 2 * IMAGE_BYTES);
  }
  worker.close();

  /* Within a large budget, the images of the last 120 frames are kept. */
  DrawWorker roomy;
  ASSERT_TRUE(roomy.open(SIDE * IMAGES, SIDE)) << roomy.error();
  for (int frame = 1; frame <= 240; frame++) {
    DrawList list;
    list.draws.push_back(draw(static_cast<uint8_t>(frame), 0));
    ASSERT_TRUE(roomy.draw(list, bgra.data())) << roomy.error();
  }
  EXPECT_EQ(roomy.textureBytes(), 121 * IMAGE_BYTES);
  roomy.close();
}

TEST_F(DrawWorkerTest, AFrameKeepsEveryImageItDrawsAndOneLetGoIsMadeAgain) {
  DrawWorker worker(IMAGE_BYTES);
  ASSERT_TRUE(worker.open(SIDE * IMAGES, SIDE)) << worker.error();
  std::vector<uint8_t> bgra(IMAGE_BYTES * IMAGES);
  DrawList all;
  for (int i = 0; i < IMAGES; i++)
    all.draws.push_back(draw(static_cast<uint8_t>(40 + 40 * i), SIDE * i));
  ASSERT_TRUE(worker.draw(all, bgra.data())) << worker.error();
  for (int i = 0; i < IMAGES; i++)
    EXPECT_EQ(levelAt(bgra, SIDE * i + SIDE / 2), 40 + 40 * i);
  EXPECT_EQ(worker.textureBytes(), IMAGES * IMAGE_BYTES); /* all in this frame */

  DrawList one;
  one.draws.push_back(all.draws[0]);
  ASSERT_TRUE(worker.draw(one, bgra.data())) << worker.error();
  EXPECT_EQ(worker.textureBytes(), IMAGE_BYTES);                /* the others let go */
  ASSERT_TRUE(worker.draw(all, bgra.data())) << worker.error(); /* made again */
  for (int i = 0; i < IMAGES; i++)
    EXPECT_EQ(levelAt(bgra, SIDE * i + SIDE / 2), 40 + 40 * i);
  worker.close();
}
