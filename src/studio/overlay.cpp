#include "studio/overlay.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "common/globals.h"

const char *const OVERLAY_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

/* The picture is always the window's size: the drawing target has that
   logical size, also in fullscreen. */
static const int PICTURE_W = WINDOW_WIDTH, PICTURE_H = WINDOW_HEIGHT;
static const int MARGIN = 12, PADDING = 8;

Overlay::~Overlay() {
  releaseAll(status_);
  releaseAll(error_);
  if (font_)
    TTF_CloseFont(font_);
  if (ttfStarted_)
    TTF_Quit();
}

bool Overlay::open(SDL_Renderer *target, const char *fontPath, int pointSize,
                   std::string &error) {
  target_ = target;
  if (TTF_Init() != 0) {
    error = TTF_GetError();
    return false;
  }
  ttfStarted_ = true;
  font_ = TTF_OpenFont(fontPath, pointSize);
  if (!font_) {
    error = std::string(fontPath) + ": " + TTF_GetError();
    return false;
  }
  lineHeight_ = TTF_FontLineSkip(font_);
  return true;
}

void Overlay::releaseAll(std::vector<Line> &cache) {
  for (Line &line : cache)
    if (line.texture) {
      SDL_DestroyTexture(line.texture);
      line.texture = nullptr;
    }
  cache.clear();
}

void Overlay::setLine(Line &line, const std::string &text, unsigned char r,
                      unsigned char g, unsigned char b) {
  if (line.texture && line.text == text)
    return;
  if (line.texture) {
    SDL_DestroyTexture(line.texture);
    line.texture = nullptr;
  }
  line.text = text;
  line.w = line.h = 0;
  /* Tabs have no glyph in the font; reports indent with them. */
  std::string shown;
  for (char c : text)
    shown += c == '\t' ? std::string("    ") : std::string(1, c);
  if (shown.empty())
    return;
  SDL_Surface *surface =
      TTF_RenderUTF8_Blended(font_, shown.c_str(), SDL_Color{r, g, b, 255});
  if (!surface)
    return;
  line.texture = SDL_CreateTextureFromSurface(target_, surface);
  line.w = surface->w;
  line.h = surface->h;
  SDL_FreeSurface(surface);
}

void Overlay::drawPanel(std::vector<Line> &cache, const std::vector<std::string> &lines,
                        bool atBottom, unsigned char r, unsigned char g,
                        unsigned char b) {
  if (!font_ || lines.empty())
    return;
  if (cache.size() > lines.size()) {
    std::vector<Line> rest(cache.begin() + static_cast<long>(lines.size()), cache.end());
    releaseAll(rest);
    cache.resize(lines.size());
  }
  cache.resize(lines.size());
  int width = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    setLine(cache[i], lines[i], r, g, b);
    width = std::max(width, cache[i].w);
  }
  int height = lineHeight_ * static_cast<int>(lines.size());
  width = std::min(width, PICTURE_W - 2 * MARGIN - 2 * PADDING);
  SDL_Rect panel = {MARGIN, MARGIN, width + 2 * PADDING, height + 2 * PADDING};
  if (atBottom)
    panel.y = PICTURE_H - MARGIN - panel.h;
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(target_, 0, 0, 0, 200);
  SDL_RenderFillRect(target_, &panel);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
  int y = panel.y + PADDING;
  for (const Line &line : cache) {
    if (line.texture) {
      /* Long lines are cut at the panel's edge. */
      int w = std::min(line.w, width);
      SDL_Rect src = {0, 0, w, line.h};
      SDL_Rect dst = {panel.x + PADDING, y, w, line.h};
      SDL_RenderCopy(target_, line.texture, &src, &dst);
    }
    y += lineHeight_;
  }
}

void Overlay::drawStatus(const std::vector<std::string> &lines) {
  drawPanel(status_, lines, false, 230, 230, 230);
}

void Overlay::drawError(const std::vector<std::string> &lines) {
  drawPanel(error_, lines, true, 255, 120, 110);
}
