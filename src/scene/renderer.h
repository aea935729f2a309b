/* The object through which a script hears the music. */
#ifndef QM_SCENE_RENDERER_H
#define QM_SCENE_RENDERER_H

#include <cstdint>
#include <string>

struct Renderer {
  float fft[256]; /* refilled by the frame loop while this renderer is current */

  Renderer();
  Renderer(const Renderer &other) = default; /* copies the spectrum, says nothing */
  Renderer &operator=(const Renderer &other) = default;
  ~Renderer();

  void log(std::string text);
  uint32_t time();
  uint32_t beat();
  /* Throws std::out_of_range outside 0..255. */
  float getFFT(int index);
};

/* The most recently constructed Renderer; null once any Renderer dies. */
extern Renderer *currentRenderer;

#endif
