/* What Sprite::load refuses before decoding: images larger than any texture
   of the drawing target, and paths that are not regular files; the reason of
   each refusal; and a decoding given up half-way. */
#include "scene/image_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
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

/* Each refusal says its own reason, never an earlier call's. */
TEST_F(ImageFileTest, EachRefusalNamesItsReason) {
  const int L = UNBOUNDED_TARGET_IMAGE_LIMIT;
  std::string fifo = dir + "/fifo.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir + "/missing.png", "No such file or directory"},
      {fifo, "not a regular file"},
      {dir, "not a regular file"},
      {image("png", L + 1, 1), "is 16385 px wide; the largest texture here is 16384"},
      {image("bmp", 1, L + 1), "is 16385 px high; the largest texture here is 16384"},
      {std::string(QM_FIXTURE_DIR) + "/not_an_image.png", "Unsupported image format"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    SDL_SetError("an earlier call's error");
    EXPECT_EQ(decodeImageFile(c.path.c_str(), L, L), nullptr);
    EXPECT_EQ(SDL_GetError(), c.reason);
  }
}

/* Root reads every file, so the unreadable one is tried by a child that
   runs as nobody when we are root. */
TEST_F(ImageFileTest, AnUnreadableFileSaysPermissionDenied) {
  std::string path = image("png", 4, 4);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t NOBODY = 65534;
    if (geteuid() == 0 && setresuid(NOBODY, NOBODY, NOBODY) != 0)
      _exit(2);
    SDL_Surface *decoded = decodeImageFile(path.c_str(), 64, 64);
    const char *error = decoded ? "decoded" : SDL_GetError();
    ssize_t written = write(pipes[1], error, std::strlen(error));
    _exit(written > 0 ? 0 : 3);
  }
  close(pipes[1]);
  char said[256] = {0};
  ssize_t n = read(pipes[0], said, sizeof said - 1);
  close(pipes[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(std::string(said, n > 0 ? n : 0), "Permission denied");
}

int readsLeft = 0; /* reads before the decoding is given up */
bool stopAfterSomeReads() { return readsLeft-- <= 0; }

/* A decoding asked to stop fails at its next read or at its end, with its
   own reason. */
TEST_F(ImageFileTest, ADecodingGivenUpFailsWithItsReason) {
  /* Noise, so the file is read in many pieces. */
  SDL_Surface *noise =
      SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_NE(noise, nullptr);
  std::mt19937 random(17);
  for (int y = 0; y < noise->h; y++)
    for (int x = 0; x < noise->w * 3; x++)
      static_cast<unsigned char *>(noise->pixels)[y * noise->pitch + x] =
          static_cast<unsigned char>(random());
  std::string path = dir + "/noise.png";
  ASSERT_EQ(IMG_SavePNG(noise, path.c_str()), 0);
  SDL_FreeSurface(noise);
  const int NEVER = 1 << 30;
  readsLeft = NEVER;
  imageDecodeShouldStop = stopAfterSomeReads; /* never says stop */
  SDL_Surface *decoded = decodeImageFile(path.c_str(), 1024, 1024);
  imageDecodeShouldStop = nullptr;
  ASSERT_NE(decoded, nullptr) << SDL_GetError();
  EXPECT_EQ(decoded->w, 256);
  SDL_FreeSurface(decoded);
  int asked = NEVER - readsLeft;
  ASSERT_GT(asked, 4);
  /* At the first read, at a later one, and at the end, once all is read. */
  for (int reads : {0, 3, asked - 1}) {
    SCOPED_TRACE(reads);
    readsLeft = reads;
    imageDecodeShouldStop = stopAfterSomeReads;
    EXPECT_EQ(decodeImageFile(path.c_str(), 1024, 1024), nullptr);
    imageDecodeShouldStop = nullptr;
    EXPECT_STREQ(SDL_GetError(), "decoding stopped: the script ran out of time");
  }
}

} // namespace
