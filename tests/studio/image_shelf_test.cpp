/* Loads share the images other sprites hold while their files are
   unchanged, and behave in every other way as fresh decodes do. */
#include "studio/image_shelf.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/globals.h"

namespace fs = std::filesystem;

namespace {

class ImageShelfTest : public testing::Test {
protected:
  SDL_Surface *target = nullptr;
  std::string dir, path;

  void SetUp() override {
    target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    sdlRenderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdlRenderer, nullptr);
    std::string pattern = (fs::temp_directory_path() / "qm-shelf-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir = pattern;
    path = dir + "/pic.png";
    put("white_8x8.png");
  }
  void TearDown() override {
    SDL_DestroyRenderer(sdlRenderer);
    sdlRenderer = nullptr;
    SDL_FreeSurface(target);
    fs::remove_all(dir);
  }
  /* A fixture saved over pic.png as editors do, renamed over it. */
  void put(const char *fixture) {
    fs::copy_file(std::string(QM_FIXTURE_DIR "/") + fixture, path + ".new");
    fs::rename(path + ".new", path);
  }
  std::unique_ptr<Sprite> loaded(const std::string &from) {
    std::unique_ptr<Sprite> s(new Sprite());
    s->load(from);
    return s;
  }
};

bool shared(const Sprite &a, const Sprite &b) {
  return a.loaded && b.loaded && a.holders == b.holders && a.surface == b.surface &&
         a.texture == b.texture;
}

TEST_F(ImageShelfTest, AnUnchangedFileIsSharedAChangedOneDecoded) {
  ImageShelf shelf(0); /* files count as settled at once */
  auto a = loaded(path);
  auto b = loaded(path);
  EXPECT_TRUE(shared(*a, *b));
  EXPECT_EQ(*a->holders, 2);
  EXPECT_EQ(b->width, 8);

  put("white_64x32.png");
  auto c = loaded(path);
  EXPECT_FALSE(shared(*a, *c));
  EXPECT_EQ(c->width, 64);
  EXPECT_EQ(c->height, 32);
  EXPECT_EQ(a->width, 8); /* the older image stays with its holders */

  a.reset();
  b.reset(); /* the older image goes: the newer one stays shelved */
  auto d = loaded(path);
  EXPECT_TRUE(shared(*c, *d));

  Sprite copy(*d);
  c.reset();
  d.reset();
  EXPECT_EQ(*copy.holders, 1);
  auto e = loaded(path);
  EXPECT_TRUE(shared(copy, *e));
  copy.unload();
  e->unload(); /* nobody holds it: the next load decodes */
  auto f = loaded(path);
  ASSERT_TRUE(f->loaded);
  EXPECT_EQ(*f->holders, 1);
}

TEST_F(ImageShelfTest, FailedLoadsAreFailedLoads) {
  ImageShelf shelf(0);
  auto a = loaded(path);
  fs::remove(path);
  auto b = loaded(path);
  EXPECT_FALSE(b->loaded);
  EXPECT_EQ(b->surface, nullptr);
  put("not_an_image.png");
  auto c = loaded(path);
  EXPECT_FALSE(c->loaded);
  put("white_8x8.png");
  auto d = loaded(path);
  ASSERT_TRUE(d->loaded);
  EXPECT_FALSE(shared(*a, *d)); /* a new file, decoded */
  EXPECT_EQ(*d->holders, 1);
}

TEST_F(ImageShelfTest, AFileJustWrittenIsNotShared) {
  ImageShelf shelf; /* the studio's: just written is not yet settled */
  auto a = loaded(path);
  auto b = loaded(path);
  ASSERT_TRUE(a->loaded && b->loaded);
  EXPECT_FALSE(shared(*a, *b));
}

TEST_F(ImageShelfTest, SpritesOutliveTheShelf) {
  std::unique_ptr<Sprite> a, b;
  {
    ImageShelf shelf(0);
    a = loaded(path);
    b = loaded(path);
    EXPECT_TRUE(shared(*a, *b));
  }
  EXPECT_EQ(spriteImageShelf, nullptr);
  a.reset();
  b.reset();
  auto c = loaded(path); /* without a shelf: decoded, as in the player */
  EXPECT_EQ(*c->holders, 1);
}

} // namespace
