/* The floor for the sprite benchmark: plain C drawing N rotated, faded copies
   of one texture a frame, the same draws as show.lua, on the same kind of
   window, with a "FPS: n" line a second counted the way the player does.
     sprite_floor N SECONDS IMAGE */
#include <SDL.h>
#include <SDL_image.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: sprite_floor N SECONDS IMAGE\n");
    return 2;
  }
  long n = atol(argv[1]);
  Uint32 seconds = (Uint32)atol(argv[2]);
  if (SDL_Init(SDL_INIT_VIDEO) < 0)
    return 1;
  SDL_Window *window =
      SDL_CreateWindow("Quavermoth floor", 0, 0, 1920, 1080, SDL_WINDOW_SHOWN);
  SDL_Renderer *renderer = SDL_CreateRenderer(window, -1, 0);
  SDL_Surface *image = IMG_Load(argv[3]);
  SDL_Texture *texture = image ? SDL_CreateTextureFromSurface(renderer, image) : NULL;
  if (!texture)
    return 1;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  int w = image->w, h = image->h;
  Uint32 start = SDL_GetTicks(), reference = start;
  long frames = 0, frame = 0;
  for (;;) {
    Uint32 now = SDL_GetTicks();
    if (now - reference >= 1000) {
      printf("FPS: %ld\n", frames);
      fflush(stdout);
      reference += 1000;
      frames = 0;
    }
    if (now - start >= seconds * 1000)
      break;
    SDL_Event event;
    SDL_PollEvent(&event);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    frame++;
    for (long i = 1; i <= n; i++) {
      SDL_Rect dst = {(int)((i * 37) % 1920) - w / 2, (int)((i * 53) % 1080) - h / 2, w,
                      h};
      SDL_SetTextureAlphaMod(texture, (Uint8)((0.3 + 0.07 * (double)(i % 10)) * 255.0));
      SDL_RenderCopyEx(renderer, texture, NULL, &dst, (double)((i * 7 + frame) % 360),
                       NULL, SDL_FLIP_NONE);
    }
    SDL_RenderPresent(renderer);
    frames++;
  }
  SDL_DestroyTexture(texture);
  SDL_FreeSurface(image);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
