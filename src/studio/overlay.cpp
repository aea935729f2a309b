/*
 * Draws the overlay's two panels with SDL_ttf. open starts the font library and measures the
 * monospaced font to learn how many columns fit across a panel. draw lays out the report at the
 * bottom and the status above it with the overlay_layout functions, and drawPanel fills a
 * translucent box and copies each row's texture. Rows keep their textures from frame to frame:
 * setRow renders again only when a row's text changes, and release destroys the rows past a
 * panel's new length.
 */
#include "studio/overlay.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "common/globals.h"
#include "studio/overlay_layout.h"

const char *const OVERLAY_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

/* The picture is always the window's size: the drawing target has that
   logical size, also in fullscreen. */
static const int PICTURE_W = WINDOW_WIDTH, PICTURE_H = WINDOW_HEIGHT;
static const int MARGIN = 12, PADDING = 8;
// The width of a row's text in pixels; with the 1920-wide picture this is 1920 - 24 - 16 = 1880.
static const int TEXT_W = PICTURE_W - 2 * MARGIN - 2 * PADDING;

// The textures go first, then the font, and TTF_Quit runs only if TTF_Init succeeded, so the font
// is closed while the library is still started.
Overlay::~Overlay() {
  release(status_, 0);
  release(report_, 0);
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
  int advance = 0;
  // The advance of 'M' stands for every glyph's width. On any failure font_ is left null, so draw
  // returns at once, while ttfStarted_ stays true so that the destructor still quits the library.
  if (!font_ ||
      TTF_GlyphMetrics32(font_, 'M', nullptr, nullptr, nullptr, nullptr, &advance) != 0 ||
      advance <= 0) {
    error = std::string(fontPath) + ": " + TTF_GetError();
    if (font_)
      TTF_CloseFont(font_);
    font_ = nullptr;
    return false;
  }
  // Keeping this at least 1 keeps the divisions in draw well defined.
  lineHeight_ = std::max(1, TTF_FontLineSkip(font_));
  // For example, an advance of 13 pixels gives 1880 / 13 = 144 columns.
  columns_ = static_cast<size_t>(TEXT_W / advance); /* the font is monospaced */
  return true;
}

// Destroys the textures from index from onward, then shrinks the panel; a from of 0 empties it,
// and a from past its end leaves it as it is.
void Overlay::release(std::vector<Row> &panel, size_t from) {
  for (size_t i = from; i < panel.size(); i++)
    if (panel[i].texture)
      SDL_DestroyTexture(panel[i].texture);
  panel.resize(std::min(from, panel.size()));
}

void Overlay::setRow(Row &row, const std::string &text, Colour colour) {
  // This early return is what makes a row render only once for a given text.
  if (row.text == text)
    return;
  if (row.texture) {
    SDL_DestroyTexture(row.texture);
    row.texture = nullptr;
  }
  row.text = text;
  // The size is reset before rendering, so a row whose render fails is drawn as a blank line.
  row.w = row.h = 0;
  if (text.empty())
    return;
  SDL_Surface *surface = TTF_RenderUTF8_Blended(
      font_, text.c_str(), SDL_Color{colour.r, colour.g, colour.b, 255});
  if (!surface)
    return;
  row.texture = SDL_CreateTextureFromSurface(target_, surface);
  if (row.texture) {
    row.w = surface->w;
    row.h = surface->h;
  }
  SDL_FreeSurface(surface);
}

/* The rows on a dark panel whose top is at y. */
void Overlay::drawPanel(std::vector<Row> &panel, const std::vector<std::string> &rows,
                        int y, Colour colour) {
  // Rows past the new count lose their textures, and the new rows start with empty text, so setRow
  // renders each of them.
  release(panel, rows.size());
  panel.resize(rows.size());
  int width = 0;
  for (size_t i = 0; i < rows.size(); i++) {
    setRow(panel[i], rows[i], colour);
    width = std::max(width, panel[i].w);
  }
  width = std::min(width, TEXT_W);
  SDL_Rect box = {MARGIN, y, width + 2 * PADDING,
                  lineHeight_ * static_cast<int>(rows.size()) + 2 * PADDING};
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
  // An alpha of 200 out of 255 darkens the show behind the text without hiding it.
  SDL_SetRenderDrawColor(target_, 0, 0, 0, 200);
  SDL_RenderFillRect(target_, &box);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
  int top = y + PADDING;
  for (const Row &row : panel) {
    if (row.texture) {
      /* A row is as wide as the panel in the font's own measure; a glyph
         wider than its column would take it past, so it is cut there. */
      SDL_Rect src = {0, 0, std::min(row.w, width), std::min(row.h, lineHeight_)};
      SDL_Rect dst = {box.x + PADDING, top, src.w, src.h};
      SDL_RenderCopy(target_, row.texture, &src, &dst);
    }
    // The cursor moves down even past a row with no texture, so the rows below keep their places.
    top += lineHeight_;
  }
}

void Overlay::draw(bool statusShown, const std::vector<std::string> &status,
                   const std::vector<std::string> &warnings, const std::string &report,
                   const std::string &where) {
  if (!font_)
    return;
  // For example, 1080 - 24 = 1056 pixels when no report is shown.
  int free = PICTURE_H - 2 * MARGIN; /* what the status panel may take */
  std::vector<std::string> rows;
  if (!report.empty())
    rows = reportRows(report, columns_, REPORT_ROWS, where);
  if (!rows.empty()) {
    int height = lineHeight_ * static_cast<int>(rows.size()) + 2 * PADDING;
    // The report's bottom sits MARGIN above the picture's bottom; the status panel loses the
    // report's height and one more margin between the panels.
    drawPanel(report_, rows, PICTURE_H - MARGIN - height, Colour{255, 120, 110});
    free -= height + MARGIN;
  } else {
    release(report_, 0);
  }
  if (!statusShown)
    return;
  // For example, with a line height of 26 and a 14-row report (380 pixels), free is 1056 - 392 =
  // 664, so (664 - 16) / 26 = 24 rows fit, which STATUS_ROWS caps at 18. The max with 0 keeps a
  // negative result from turning into a huge size_t.
  size_t fit = static_cast<size_t>(std::max(0, (free - 2 * PADDING) / lineHeight_));
  rows = statusRows(status, warnings, columns_, std::min(fit, STATUS_ROWS));
  if (!rows.empty())
    drawPanel(status_, rows, MARGIN, Colour{230, 230, 230});
}
