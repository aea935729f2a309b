/* Sprite on SDL's software renderer drawing into a plain surface: what it
   holds in each state, what it draws, and how copies share their images. */
#include "scene/sprite.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "common/globals.h"

namespace {

// QM_FIXTURE_DIR must be a string literal, since it is joined with "/" by literal concatenation
// before the file name is appended.
std::string fixture(const char *name) { return std::string(QM_FIXTURE_DIR "/") + name; }

// Smallest box holding every non-black pixel, plus how many there are. Coordinates of -1 with a
// count of 0 mean nothing was drawn.
struct Bounds {
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  long count = 0;
};

class SpriteTest : public testing::Test {
protected:
  // The software renderer draws straight into this 200x100 surface, so tests read its pixels
  // directly.
  SDL_Surface *target = nullptr;

  // Sprite draws through the shared sdlRenderer, so it must point at this surface's renderer
  // before any load or render.
  void SetUp() override {
    target = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    sdlRenderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdlRenderer, nullptr) << SDL_GetError();
    clear();
  }
  // The renderer is destroyed before the surface it draws into. The shared pointer is then reset
  // to nullptr so no later code uses the freed renderer.
  void TearDown() override {
    SDL_DestroyRenderer(sdlRenderer);
    sdlRenderer = nullptr;
    SDL_FreeSurface(target);
  }

  // Opaque black is the background: drawn() counts any pixel whose RGB is non-zero.
  void clear() {
    SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer);
  }
  // Pitch is in bytes, so pitch/4 is the row length in 32-bit pixels. The mask drops the alpha
  // byte, so opaque white reads as 0xFFFFFF.
  uint32_t pixel(int x, int y) {
    return static_cast<uint32_t *>(target->pixels)[y * (target->pitch / 4) + x] &
           0xFFFFFFu;
  }
  Bounds drawn() {
    Bounds b;
    for (int y = 0; y < target->h; y++)
      for (int x = 0; x < target->w; x++) {
        if (pixel(x, y) == 0)
          continue;
        // Post-increment means the test sees the count before this pixel, so only the first drawn
        // pixel seeds all four edges.
        if (b.count++ == 0) {
          b.x0 = b.x1 = x;
          b.y0 = b.y1 = y;
        }
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
      }
    return b;
  }
  void expectDrawn(int x0, int y0, int x1, int y1) {
    Bounds b = drawn();
    EXPECT_EQ(b.x0, x0);
    EXPECT_EQ(b.y0, y0);
    EXPECT_EQ(b.x1, x1);
    EXPECT_EQ(b.y1, y1);
    // The count equals the box's area only if every pixel inside it is drawn. For example, 36..163
    // by 18..81 must hold exactly 128*64=8192.
    EXPECT_EQ(b.count, long(x1 - x0 + 1) * (y1 - y0 + 1)); /* solid, nothing outside */
  }
  void expectEmpty(const Sprite &s) {
    EXPECT_FALSE(s.loaded);
    EXPECT_EQ(s.surface, nullptr);
    EXPECT_EQ(s.texture, nullptr);
  }
};

// With nothing loaded, render must draw nothing, even though visible is true and alpha is 1.
TEST_F(SpriteTest, NewSpriteHasTheConstructionValuesAndDrawsNothing) {
  Sprite s;
  expectEmpty(s);
  EXPECT_EQ(s.x, 0.0f);
  EXPECT_EQ(s.y, 0.0f);
  EXPECT_EQ(s.scale, 1.0f);
  EXPECT_EQ(s.rotation, 0.0f);
  EXPECT_EQ(s.width, 0.0f);
  EXPECT_EQ(s.height, 0.0f);
  EXPECT_EQ(s.alpha, 1.0f);
  EXPECT_TRUE(s.visible);
  s.render();
  EXPECT_EQ(drawn().count, 0);
}

// A 64x32 image at scale 2 is 128x64 and is centred on 100,50, so it starts at 100-64=36 and
// 50-32=18. Its last pixels are 36+127=163 and 18+63=81, which matches the box expectDrawn checks.
TEST_F(SpriteTest, LoadedSpriteDrawsCentredAndScaled) {
  Sprite s;
  s.load(fixture("white_64x32.png"));
  ASSERT_TRUE(s.loaded);
  EXPECT_NE(s.surface, nullptr);
  EXPECT_EQ(s.width, 64.0f);
  EXPECT_EQ(s.height, 32.0f);
  s.setPosRotScaleAlpha(100, 50, 0, 2, 1);
  s.render();
  EXPECT_EQ(s.dstRect.x, 36);
  EXPECT_EQ(s.dstRect.y, 18);
  EXPECT_EQ(s.dstRect.w, 128);
  EXPECT_EQ(s.dstRect.h, 64);
  expectDrawn(36, 18, 163, 81);
  EXPECT_EQ(pixel(100, 50), 0xFFFFFFu);
}

// Render does not clear the target, so both 8x8 squares stay: 2*64 pixels. The first spans 20-4=16
// to 23.
TEST_F(SpriteTest, EachRenderDrawsWithTheSettingsOfThatMoment) {
  Sprite s;
  s.load(fixture("white_8x8.png"));
  s.setPosRotScaleAlpha(20, 20, 0, 1, 1);
  s.render();
  s.setPosRotScaleAlpha(120, 60, 0, 1, 1);
  s.render();
  EXPECT_EQ(drawn().count, 2 * 64);
  EXPECT_EQ(pixel(16, 16), 0xFFFFFFu);
  EXPECT_EQ(pixel(116, 56), 0xFFFFFFu);
}

// An alpha of 0.5 gives a modulation of 127, and white over black then reads about 127 in each
// channel. The modulation is written only by a render that actually draws.
TEST_F(SpriteTest, AlphaModulationIsSetOnlyWhenDrawn) {
  Sprite s;
  s.load(fixture("white_8x8.png"));
  s.setPosRotScaleAlpha(50, 50, 0, 1, 0.5f);
  s.render();
  Uint8 mod = 0;
  SDL_GetTextureAlphaMod(s.texture, &mod);
  EXPECT_EQ(mod, 127);
  EXPECT_NEAR(double(pixel(50, 50) & 0xFF), 127.0, 1.0);

  s.setPosRotScaleAlpha(50, 50, 0, 1, 1.5f);
  s.setVisible(0);
  clear();
  s.render();
  SDL_GetTextureAlphaMod(s.texture, &mod);
  EXPECT_EQ(mod, 127); /* hidden: untouched */
  EXPECT_EQ(drawn().count, 0);

  // setVisible hides only for zero. Negative values, NaN and tiny values all show, and -0.0
  // compares equal to zero, so it hides.
  const float shows[] = {-1.0f, NAN, 1e-30f};
  for (float v : shows) {
    s.setVisible(v);
    EXPECT_TRUE(s.visible) << v;
  }
  s.setVisible(-0.0f);
  EXPECT_FALSE(s.visible);
  s.setVisible(1);
  // The alpha of 1.5 set earlier is applied only now. The modulation is not clamped to 255, which
  // is why 126 is expected.
  s.render();
  SDL_GetTextureAlphaMod(s.texture, &mod);
  EXPECT_EQ(mod, 126);
}

// Each bad load starts from a fresh good load, so every case tests letting go of a loaded image.
TEST_F(SpriteTest, FailedReloadEmptiesAndAGoodLoadKeepsTheSettings) {
  Sprite s;
  s.load(fixture("white_64x32.png"));
  s.setPosRotScaleAlpha(100, 50, 0, 0.5f, 1);
  const char *bad[] = {"no_such_file.png", "truncated.png", "not_an_image.png", ""};
  for (const char *name : bad) {
    s.load(fixture("white_64x32.png"));
    ASSERT_TRUE(s.loaded);
    // An empty name passes an empty path, rather than the fixture directory itself.
    s.load(*name ? fixture(name) : std::string());
    SCOPED_TRACE(name);
    expectEmpty(s);
    EXPECT_EQ(s.width, 64.0f); /* a failed decode keeps the last size */
    s.render();
    EXPECT_EQ(drawn().count, 0);
  }
  s.load(fixture("white_8x8.png"));
  ASSERT_TRUE(s.loaded);
  EXPECT_EQ(s.width, 8.0f);
  s.render();
  // The 0.5 scale set before the bad loads survives them: 8x8 becomes 4x4, from 100-2=98 to 101.
  expectDrawn(98, 48, 101, 51); /* 8x8 at half size, centred on 100,50 */
}

// Unload before any load, and unload twice, must both leave the empty state without fault.
TEST_F(SpriteTest, UnloadEmptiesOnceAndThenDoesNothing) {
  Sprite s;
  s.unload();
  expectEmpty(s);
  s.load(fixture("white_8x8.png"));
  s.unload();
  expectEmpty(s);
  s.unload();
  expectEmpty(s);
  s.render();
  EXPECT_EQ(drawn().count, 0);
}

// The copy shares the image and its holder count. Destroying the source drops the count to 1, and
// the copy still draws with its own copied settings.
TEST_F(SpriteTest, CopyOutlivesItsSource) {
  auto source = std::make_unique<Sprite>();
  source->load(fixture("white_64x32.png"));
  source->setPosRotScaleAlpha(100, 50, 0, 2, 1);
  Sprite copy(*source);
  EXPECT_TRUE(copy.loaded);
  EXPECT_EQ(copy.surface, source->surface); /* one image, two holders */
  EXPECT_EQ(copy.texture, source->texture);
  EXPECT_EQ(*copy.holders, 2);
  EXPECT_EQ(copy.width, 64.0f);
  EXPECT_EQ(copy.scale, 2.0f);
  source.reset();
  EXPECT_EQ(*copy.holders, 1);
  copy.render();
  expectDrawn(36, 18, 163, 81);
}

TEST_F(SpriteTest, SourceOutlivesItsCopy) {
  Sprite source;
  source.load(fixture("white_8x8.png"));
  source.setPosRotScaleAlpha(50, 50, 0, 1, 1);
  { Sprite copy(source); }
  EXPECT_EQ(*source.holders, 1);
  source.render();
  expectDrawn(46, 46, 53, 53);
}

/* Letting go of the image on one holder, by unload or by a load (good or
   failed), leaves every other holder drawing it. */
TEST_F(SpriteTest, UnloadOrLoadOnOneHolderLeavesTheOthersDrawing) {
  // There are three ways for the second holder to let go of the image: unload, a failed load of a
  // missing file, and a good load of a different file.
  const char *const lettingGo[] = {"unload", "missing.png", "white_64x32.png"};
  for (const char *how : lettingGo) {
    SCOPED_TRACE(how);
    Sprite first;
    first.load(fixture("white_8x8.png"));
    first.setPosRotScaleAlpha(50, 50, 0, 1, 1);
    Sprite second(first), third(second);
    EXPECT_EQ(*first.holders, 3);
    if (std::string(how) == "unload")
      second.unload();
    else
      second.load(fixture(how));
    EXPECT_EQ(*first.holders, 2);
    EXPECT_EQ(third.holders, first.holders);
    // After letting go, the second holder no longer holds the shared texture.
    EXPECT_NE(second.texture, first.texture);
    clear();
    first.render();
    third.setPosRotScaleAlpha(150, 50, 0, 1, 1);
    third.render();
    EXPECT_EQ(drawn().count, 2 * 64);
    EXPECT_EQ(pixel(50, 50), 0xFFFFFFu);
    EXPECT_EQ(pixel(150, 50), 0xFFFFFFu);
    // Once the first holder lets go too, the third is the last holder and must still draw.
    first.unload();
    EXPECT_EQ(*third.holders, 1);
    clear();
    third.render();
    expectDrawn(146, 46, 153, 53);
  }
}

/* The alpha modulation is set on the shared texture just before each copy,
   and the renderer keeps each draw's own value. */
TEST_F(SpriteTest, CopiesKeepTheirOwnOpacityWithinOneFrame) {
  Sprite faint;
  faint.load(fixture("white_8x8.png"));
  // Both sprites share one texture, so the alpha modulation is rewritten on it before each draw.
  Sprite strong(faint);
  faint.setPosRotScaleAlpha(50, 50, 0, 1, 0.25f);
  strong.setPosRotScaleAlpha(150, 50, 0, 1, 1);
  faint.render();
  strong.render();
  // Presenting makes sure any draws still queued in the renderer reach the surface before pixels
  // are read. An alpha of 0.25 gives 63 per channel over black.
  SDL_RenderPresent(sdlRenderer);
  EXPECT_EQ(pixel(50, 50), 0x3F3F3Fu); /* 63 */
  EXPECT_EQ(pixel(150, 50), 0xFFFFFFu);
}

// The second load decodes a new surface and texture, each with its own count of 1, so no image is
// shared between loads of the same file.
TEST_F(SpriteTest, TwoLoadsOfOneFileGiveTwoImages) {
  Sprite a, b;
  a.load(fixture("white_8x8.png"));
  b.load(fixture("white_8x8.png"));
  EXPECT_NE(a.surface, b.surface);
  EXPECT_NE(a.texture, b.texture);
  EXPECT_EQ(*a.holders, 1);
  EXPECT_EQ(*b.holders, 1);
}

TEST_F(SpriteTest, CopyOfAnEmptySpriteIsEmpty) {
  Sprite source;
  // The five values go to x, y, rotation, scale and alpha in that order. Only rotation and
  // visibility are checked, to show that settings are copied even with no image.
  source.setPosRotScaleAlpha(1, 2, 3, 4, 5);
  source.setVisible(0);
  Sprite copy(source);
  expectEmpty(copy);
  EXPECT_EQ(copy.holders, nullptr);
  EXPECT_EQ(copy.rotation, 3.0f);
  EXPECT_FALSE(copy.visible);
}

/* Without a drawing target no texture can be made: the decoded image stays. */
TEST_F(SpriteTest, SurfaceOnlyStateKeepsTheImageUntilTheNextLoad) {
  // With no renderer, load decodes the surface but cannot make a texture, so loaded stays false.
  // Unload then does nothing, and the stray surface is shared by copies.
  SDL_Renderer *saved = sdlRenderer;
  sdlRenderer = nullptr;
  Sprite s;
  s.load(fixture("white_8x8.png"));
  EXPECT_FALSE(s.loaded);
  EXPECT_NE(s.surface, nullptr);
  EXPECT_EQ(s.texture, nullptr);
  EXPECT_EQ(s.width, 8.0f);
  s.unload(); /* not loaded: does nothing at all */
  EXPECT_NE(s.surface, nullptr);
  Sprite copy(s); /* shares the surface, and so the state */
  EXPECT_FALSE(copy.loaded);
  EXPECT_EQ(copy.surface, s.surface);
  EXPECT_EQ(copy.texture, nullptr);
  EXPECT_EQ(*copy.holders, 2);

  sdlRenderer = saved;
  s.setPosRotScaleAlpha(50, 50, 0, 1, 1);
  // The surface alone is never drawn. A later load with the renderer restored lets go of the
  // shared surface and makes a fresh texture, while the copy keeps the old surface.
  s.render();
  EXPECT_EQ(drawn().count, 0);
  s.load(fixture("white_8x8.png"));
  EXPECT_TRUE(s.loaded);
  EXPECT_FALSE(copy.loaded);
  EXPECT_NE(copy.surface, nullptr); /* still held by the copy */
  s.render();
  expectDrawn(46, 46, 53, 53);
}

// After a 90-degree turn, the 64x32 image covers about 32x64 pixels, centred on x near 99.5.
TEST_F(SpriteTest, RotationTurnsAboutTheCentre) {
  Sprite s;
  s.load(fixture("halves_64x32.png"));
  s.setPosRotScaleAlpha(100, 50, 90, 1, 1);
  s.render();
  Bounds b = drawn();
  EXPECT_NEAR(b.x1 - b.x0 + 1, 32, 1);
  EXPECT_NEAR(b.y1 - b.y0 + 1, 64, 1);
  EXPECT_NEAR((b.x0 + b.x1) / 2.0, 99.5, 1.0);
  EXPECT_EQ(pixel(100, 30), 0xFF0000u); /* clockwise: the left (red) half on top */
  EXPECT_EQ(pixel(100, 70), 0x00FF00u);
}

} // namespace
