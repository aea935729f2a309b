/* The overlay drawn with the studio's font on SDL's software renderer: its
   panels stay inside the picture and apart, whatever it is given. */
#include "studio/overlay.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/globals.h"

namespace {

const int GREY = 128; /* the show under the overlay; the panels darken it */

class OverlayTest : public testing::Test {
protected:
  SDL_Surface *target = nullptr;
  SDL_Renderer *renderer = nullptr;

  void SetUp() override {
    target = SDL_CreateRGBSurfaceWithFormat(0, WINDOW_WIDTH, WINDOW_HEIGHT, 32,
                                            SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
  }

  void show() {
    SDL_SetRenderDrawColor(renderer, GREY, GREY, GREY, 255);
    SDL_RenderClear(renderer);
  }
  bool dark(int x, int y) {
    uint32_t p = static_cast<uint32_t *>(target->pixels)[y * (target->pitch / 4) + x];
    return (p & 0xFF) < GREY / 2;
  }
  /* The dark runs down the left margin, where no text is: [top, bottom). */
  std::vector<std::pair<int, int>> panelsDown(int x) {
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < WINDOW_HEIGHT; y++)
      if (dark(x, y) && (y == 0 || !dark(x, y - 1)))
        runs.push_back({y, y + 1});
      else if (dark(x, y))
        runs.back().second = y + 1;
    return runs;
  }
  int rightEdge(int y) {
    int edge = -1;
    for (int x = 0; x < WINDOW_WIDTH; x++)
      if (dark(x, y))
        edge = x;
    return edge;
  }
};

TEST_F(OverlayTest, AHugeReportAndManyWarningsStayInThePicture) {
  Overlay overlay;
  std::string error;
  ASSERT_TRUE(overlay.open(renderer, OVERLAY_FONT, 22, error)) << error;
  const std::vector<std::string> status = {"0:01.000  1.2.3", "FPS 60"};
  std::vector<std::string> warnings(10000, "image \"x.png\" did not load: No such file");
  warnings[0] = std::string(100000, 'n');
  const std::string report = "skript.lua:1: " + std::string(1 << 20, 'x') +
                             "\nstack traceback:\n\t[C]: in function 'error'\n";
  for (int frame = 0; frame < 2; frame++) { /* as drawn and as kept */
    show();
    overlay.draw(true, status, warnings, report,
                 "onFrame failed at 0:01.000 (bar 1.2.3)");
    std::vector<std::pair<int, int>> panels = panelsDown(14);
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].first, 12);                  /* status at the top */
    EXPECT_EQ(panels[1].second, WINDOW_HEIGHT - 12); /* report at the bottom */
    EXPECT_LT(panels[0].second, panels[1].first);
    for (int y : {13, WINDOW_HEIGHT - 14}) { /* full rows, within a glyph of the margin */
      EXPECT_LE(rightEdge(y), WINDOW_WIDTH - 13);
      EXPECT_GT(rightEdge(y), WINDOW_WIDTH - 13 - 20);
    }
  }

  show(); /* hidden: the report alone */
  overlay.draw(false, status, warnings, report, "");
  std::vector<std::pair<int, int>> panels = panelsDown(14);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].second, WINDOW_HEIGHT - 12);

  show(); /* all well: the status alone, its rows at most */
  overlay.draw(true, status, warnings, "", "");
  panels = panelsDown(14);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].first, 12);
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font *font = TTF_OpenFont(OVERLAY_FONT, 22);
  ASSERT_NE(font, nullptr);
  int lineHeight = TTF_FontLineSkip(font);
  TTF_CloseFont(font);
  TTF_Quit();
  EXPECT_EQ(panels[0].second - panels[0].first,
            lineHeight * static_cast<int>(STATUS_ROWS) + 16);
}

} // namespace
