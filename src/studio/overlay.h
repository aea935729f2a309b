/* Text drawn over the show, after the script's drawing: the status panel at
   the top left and the error panel at the bottom. */
#ifndef QM_STUDIO_OVERLAY_H
#define QM_STUDIO_OVERLAY_H

#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

extern const char *const OVERLAY_FONT;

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

  void drawStatus(const std::vector<std::string> &lines);
  void drawError(const std::vector<std::string> &lines);

private:
  /* A line's texture, kept while its text stays the same. */
  struct Line {
    std::string text;
    SDL_Texture *texture = nullptr;
    int w = 0, h = 0;
  };
  void drawPanel(std::vector<Line> &cache, const std::vector<std::string> &lines,
                 bool atBottom, unsigned char r, unsigned char g, unsigned char b);
  void setLine(Line &line, const std::string &text, unsigned char r, unsigned char g,
               unsigned char b);
  void releaseAll(std::vector<Line> &cache);

  SDL_Renderer *target_ = nullptr;
  TTF_Font *font_ = nullptr;
  bool ttfStarted_ = false;
  int lineHeight_ = 0;
  std::vector<Line> status_, error_;
};

#endif
