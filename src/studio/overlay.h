/* Text drawn over the show, after the script's drawing: the status panel at
   the top left and the report of a failure at the bottom. Each panel shows
   what fits the picture, and a row is rendered once, when its text changes,
   so the overlay costs the same whatever the texts' length or number. */
#ifndef QM_STUDIO_OVERLAY_H
#define QM_STUDIO_OVERLAY_H

#include <cstddef>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

extern const char *const OVERLAY_FONT;
/* The report shows at most this many rows, and the status panel (its lines
   and the warnings) this many, so that the show stays in sight. */
const size_t REPORT_ROWS = 14;
const size_t STATUS_ROWS = 18;

class Overlay {
public:
  Overlay() = default;
  Overlay(const Overlay &) = delete;
  Overlay &operator=(const Overlay &) = delete;
  ~Overlay(); /* before the drawing target goes */

  /* False with the reason in error when the font cannot be had; drawing
     then does nothing. */
  bool open(SDL_Renderer *target, const char *fontPath, int pointSize,
            std::string &error);

  /* One frame's text: when statusShown, the status lines and then the
     warnings at the top left; the report, when there is one, at the
     bottom, whether the status is shown or not, ending in where (where
     the show was when it failed), which is kept however long the report. */
  void draw(bool statusShown, const std::vector<std::string> &status,
            const std::vector<std::string> &warnings, const std::string &report,
            const std::string &where);

private:
  /* A row's texture, kept while its text stays the same; a row that could
     not be rendered is not tried again until its text changes. */
  struct Row {
    std::string text;
    SDL_Texture *texture = nullptr;
    int w = 0, h = 0;
  };
  struct Colour {
    unsigned char r, g, b;
  };
  void drawPanel(std::vector<Row> &panel, const std::vector<std::string> &rows, int y,
                 Colour colour);
  void setRow(Row &row, const std::string &text, Colour colour);
  static void release(std::vector<Row> &panel, size_t from);

  SDL_Renderer *target_ = nullptr;
  TTF_Font *font_ = nullptr;
  bool ttfStarted_ = false;
  int lineHeight_ = 0;
  size_t columns_ = 0; /* characters of the font across a panel */
  std::vector<Row> status_, report_;
};

#endif
