/* The script's side of the drawing workers: draws go to the list being
   recorded, each image has one number for the whole run, and an image stays
   alive while a list that draws it is on its way, however soon the script
   lets go of it. */
#include <gtest/gtest.h>

#include <SDL.h>

#include "capture/frame_recorder.h"

namespace {

/* A loaded sprite as Sprite::load leaves it, but for the texture, which a
   recorded draw never touches. The test holds a reference of its own to the
   surface, so that its release can be seen in the count. */
Sprite *loadedSprite(int side) {
  Sprite *s = new Sprite;
  s->surface =
      SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
  s->surface->refcount++;
  s->holders = new long(1);
  s->loaded = true;
  s->width = s->height = static_cast<float>(side);
  return s;
}

} // namespace

TEST(FrameRecorder, RecordsDrawsWithOneNumberAnImage) {
  Sprite *a = loadedSprite(8), *b = loadedSprite(4);
  Sprite *copy = new Sprite(*a);
  SDL_Surface *surfaces[2] = {a->surface, b->surface};
  {
    FrameRecorder recorder;
    DrawList first, second;
    recorder.begin(first);
    a->setPosRotScaleAlpha(10, 20, 0, 2, 0.5f);
    a->render();
    b->render();
    copy->render();
    recorder.end();
    ASSERT_EQ(first.draws.size(), 3u);
    EXPECT_EQ(first.images.size(), 2u) << "a copy draws its source's image";
    EXPECT_EQ(first.draws[0].image, first.draws[2].image);
    EXPECT_NE(first.draws[0].image, first.draws[1].image);
    EXPECT_EQ(first.draws[0].alpha, 127);
    EXPECT_EQ(first.draws[0].surface, a->surface);

    recorder.begin(second);
    b->render();
    recorder.end();
    EXPECT_EQ(second.draws[0].image, first.draws[1].image) << "the number lasts";
    recorder.release(first);
    recorder.release(second);
    b->setVisible(0); /* nothing recorded: the sink only sees what is drawn */
    recorder.begin(second);
    b->render();
    recorder.end();
    EXPECT_TRUE(second.draws.empty());
    recorder.release(second);
  }
  delete copy;
  delete a;
  delete b;
  for (SDL_Surface *s : surfaces) {
    EXPECT_EQ(s->refcount, 1) << "only the test's reference is left";
    SDL_FreeSurface(s);
  }
}

TEST(FrameRecorder, KeepsAnImageUntilEveryListDrawingItIsReleased) {
  Sprite *a = loadedSprite(8);
  SDL_Surface *surface = a->surface;
  FrameRecorder recorder;
  DrawList first, second;
  recorder.begin(first);
  a->render();
  recorder.end();
  recorder.begin(second);
  a->render();
  recorder.end();
  delete a; /* the script lets go while both lists are on their way */
  EXPECT_EQ(surface->refcount, 2);
  recorder.release(first);
  EXPECT_EQ(surface->refcount, 2) << "the second list still draws it";
  EXPECT_EQ(second.draws[0].surface->w, 8);
  recorder.release(second);
  EXPECT_EQ(surface->refcount, 1) << "let go once no list draws it";
  SDL_FreeSurface(surface);
}

/* An image the script still holds stays on the shelf; clearing lets go of
   everything, as at the end of a run. */
TEST(FrameRecorder, ClearLetsGoOfEveryImage) {
  Sprite *a = loadedSprite(8);
  SDL_Surface *surface = a->surface;
  FrameRecorder recorder;
  DrawList list;
  recorder.begin(list);
  a->render();
  recorder.end();
  recorder.release(list);
  EXPECT_EQ(*a->holders, 2) << "kept while the script holds it";
  recorder.clear();
  EXPECT_EQ(*a->holders, 1);
  delete a;
  EXPECT_EQ(surface->refcount, 1);
  SDL_FreeSurface(surface);
}
