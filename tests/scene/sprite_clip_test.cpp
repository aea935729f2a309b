/* A sprite that reaches beyond the window is drawn only where it can be seen;
   read back on SDL's software renderer, the picture is the one that SDL's
   whole draw of the same sprite gives. */
#include "scene/sprite.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/globals.h"
#include "scene/sprite_geometry.h"

namespace {

const int W = 1920, H = 1080, TEXELS = 8;

class SpriteClipTest : public testing::Test {
protected:
  SDL_Surface *target = nullptr;
  std::string imagePath;

  void SetUp() override {
    target = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    sdlRenderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdlRenderer, nullptr) << SDL_GetError();
    /* Every texel its own opaque colour, so a pixel names the texel it shows. */
    SDL_Surface *image =
        SDL_CreateRGBSurfaceWithFormat(0, TEXELS, TEXELS, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(image, nullptr);
    for (int v = 0; v < TEXELS; v++)
      for (int u = 0; u < TEXELS; u++)
        static_cast<uint32_t *>(image->pixels)[v * image->pitch / 4 + u] =
            0xFF000000u | uint32_t(32 * u + 16) << 16 | uint32_t(32 * v + 16) << 8 |
            0x80u;
    imagePath = testing::TempDir() + "sprite_clip_texels.bmp";
    ASSERT_EQ(SDL_SaveBMP(image, imagePath.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(image);
  }
  void TearDown() override {
    SDL_DestroyRenderer(sdlRenderer);
    sdlRenderer = nullptr;
    SDL_FreeSurface(target);
    std::remove(imagePath.c_str());
  }

  std::vector<uint32_t> frame() {
    std::vector<uint32_t> pixels(size_t(W) * H);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        pixels[size_t(y) * W + x] =
            static_cast<uint32_t *>(target->pixels)[y * (target->pitch / 4) + x] &
            0xFFFFFFu;
    SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer);
    return pixels;
  }
};

struct ClipCase {
  float x, y, scale, rotation;
};

TEST_F(SpriteClipTest, PictureIsTheWholeDrawsAtPointsAwayFromTexelEdges) {
  const ClipCase cases[] = {
      {1900, 540, 40, 0},    /* over the right edge */
      {100, 1000, 60, 0},    /* over the bottom left corner */
      {960, 540, 150, 0},    /* over every edge */
      {-700, -900, 300, 0},  /* two texels seen each way */
      {-1000, 540, 300, 0},  /* one texel seen across */
      {100, 100, 40, 30},    /* turned, over the top left corner */
      {960, 540, 150, 90},   /* turned a quarter, over every edge */
      {1500, 700, 150, 200}, /* turned, over every edge */
      {-500, -550, 200, 10}, /* turned, a corner seen */
  };
  Sprite sprite;
  sprite.load(imagePath);
  ASSERT_TRUE(sprite.loaded);
  for (const ClipCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y << " scale " << c.scale
                                    << " turned " << c.rotation);
    sprite.setPosRotScaleAlpha(c.x, c.y, c.rotation, c.scale, 1);
    SDL_Rect whole = spriteDestRect(c.x, c.y, TEXELS, TEXELS, c.scale);
    ASSERT_FALSE(spriteClippedDraw(spriteDestBox(c.x, c.y, TEXELS, TEXELS, c.scale),
                                   TEXELS, TEXELS, c.rotation, W, H)
                     .wholeTexture);
    SDL_RenderCopyEx(sdlRenderer, sprite.texture, nullptr, &whole, c.rotation, nullptr,
                     SDL_FLIP_NONE);
    std::vector<uint32_t> expected = frame();
    sprite.render();
    std::vector<uint32_t> clipped = frame();

    /* Points on a grid, in the image's own frame where they fall inside it and
       more than 3 px from any texel edge. */
    double radians = c.rotation * 3.14159265358979323846 / 180, cs = std::cos(radians),
           sn = std::sin(radians), texel = whole.w / double(TEXELS);
    double cx = whole.x + whole.w / 2.0, cy = whole.y + whole.h / 2.0;
    int compared = 0, lit = 0, differing = 0;
    for (int y = 5; y < H; y += 30)
      for (int x = 7; x < W; x += 30) {
        double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        double u = (cs * dx + sn * dy) / texel + TEXELS / 2.0;
        double v = (-sn * dx + cs * dy) / texel + TEXELS / 2.0;
        double margin = 3.0 / texel;
        auto nearEdge = [&](double t) { return std::fabs(t - std::round(t)) < margin; };
        bool outside =
            u < -margin || v < -margin || u > TEXELS + margin || v > TEXELS + margin;
        if (!outside && (nearEdge(u) || nearEdge(v)))
          continue;
        compared++;
        uint32_t want = expected[size_t(y) * W + x], got = clipped[size_t(y) * W + x];
        if (!outside) { /* and it is the texel that lies there */
          uint32_t texelColour = uint32_t(32 * int(std::floor(u)) + 16) << 16 |
                                 uint32_t(32 * int(std::floor(v)) + 16) << 8 | 0x80u;
          if (got != texelColour && differing++ < 5)
            ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got
                          << " where the image has " << texelColour;
        }
        lit += want != 0;
        if (got != want && differing++ < 5)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " for "
                        << want;
      }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(compared, 1000);
    EXPECT_GT(lit, 20);
  }
}

} // namespace
