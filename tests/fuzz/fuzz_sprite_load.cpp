/* Sprite::load on arbitrary bytes, then everything a script can do with the
   result: draw it turned, scaled and faded, copy it, load over it, unload.
   The file's name ends in .tga so that the image library also tries the one
   format it recognises only by name. */
#include <cstdint>

#include "fuzz_util.h"
#include "scene/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::openDrawingTarget(320, 200);
  std::string path = fuzz::inputFile(data, size, ".tga");
  Sprite sprite;
  sprite.setPosRotScaleAlpha(160, 100, 33, 1.5f, 0.7f);
  sprite.load(path);
  FUZZ_CHECK(!sprite.loaded || (sprite.surface && sprite.texture));
  sprite.render();
  {
    Sprite copy(sprite);
    FUZZ_CHECK(!copy.loaded || sprite.loaded);
    copy.render();
  }
  sprite.load(path); /* over the image it holds */
  sprite.render();
  sprite.unload();
  sprite.unload();
  FUZZ_CHECK(!sprite.loaded && !sprite.texture);
  return 0;
}
