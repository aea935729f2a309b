/* What Sprite::load refuses before decoding: images larger than any texture
   of the drawing target, and paths that are not regular files. */
#include "scene/image_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/globals.h"
#include "scene/sprite.h"

namespace {

class ImageFileTest : public testing::Test {
protected:
  SDL_Surface *target = nullptr;
  std::string dir;

  void SetUp() override {
    target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    sdlRenderer = SDL_CreateSoftwareRenderer(target); /* names no texture limit */
    ASSERT_NE(sdlRenderer, nullptr);
    char pattern[] = "/tmp/qm_image_file_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    SDL_DestroyRenderer(sdlRenderer);
    sdlRenderer = nullptr;
    SDL_FreeSurface(target);
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  /* A real, decodable image of w x h in the given format. */
  std::string image(const char *format, int w, int h) {
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    EXPECT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 255, 255));
    std::string path =
        dir + "/" + std::to_string(w) + "x" + std::to_string(h) + "." + format;
    int saved = std::string(format) == "png"   ? IMG_SavePNG(s, path.c_str())
                : std::string(format) == "jpg" ? IMG_SaveJPG(s, path.c_str(), 90)
                                               : SDL_SaveBMP(s, path.c_str());
    EXPECT_EQ(saved, 0) << SDL_GetError();
    SDL_FreeSurface(s);
    return path;
  }
};

/* The software renderer names no limit: the bound is then 16384 a side. */
TEST_F(ImageFileTest, ImagesAboveTheTextureLimitAreRefused) {
  const int L = UNBOUNDED_TARGET_IMAGE_LIMIT;
  const struct {
    int w, h;
    bool loads;
  } sizes[] = {{L, 1, true}, {1, L, true}, {L + 1, 1, false}, {1, L + 1, false}};
  for (const char *format : {"png", "jpg", "bmp"})
    for (const auto &size : sizes) {
      SCOPED_TRACE(testing::Message() << format << " " << size.w << "x" << size.h);
      Sprite s;
      s.load(image(format, 8, 8)); /* refused loads empty the sprite */
      s.load(image(format, size.w, size.h));
      EXPECT_EQ(s.loaded, size.loads);
      EXPECT_EQ(s.surface != nullptr, size.loads);
      EXPECT_EQ(s.width, size.loads ? float(size.w) : 8.0f);
    }
}

/* Nothing but a regular file is opened, so a FIFO without a writer cannot
   hold the load up; a link to a regular file is followed. */
TEST_F(ImageFileTest, OnlyRegularFilesLoad) {
  std::string good = image("png", 4, 4);
  std::string fifo = dir + "/fifo.png", toFifo = dir + "/to_fifo.png",
              toGood = dir + "/to_good.png", folder = dir + "/folder.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(fifo.c_str(), toFifo.c_str()), 0);
  ASSERT_EQ(symlink(good.c_str(), toGood.c_str()), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const struct {
    std::string path;
    bool loads;
  } cases[] = {{fifo, false},        {toFifo, false}, {folder, false},
               {"/dev/zero", false}, {toGood, true},  {good, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    Sprite s;
    s.load(good);
    s.load(c.path);
    EXPECT_EQ(s.loaded, c.loads);
    SDL_Surface *decoded = decodeImageFile(c.path.c_str(), 64, 64);
    EXPECT_EQ(decoded != nullptr, c.loads);
    SDL_FreeSurface(decoded);
  }
}

} // namespace
