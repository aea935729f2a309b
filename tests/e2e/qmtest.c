/* qmtest: lets fixture scripts drive the player's real event loop and read
   back what was drawn. Loaded with require "qmtest". */
#include <SDL.h>
#include <lauxlib.h>
#include <lua.h>
#include <stdio.h>
#include <stdlib.h>

/* The player's one window; its id is not known here, so look for it. */
static SDL_Renderer *target(lua_State *L) {
  /* Window ids 1 to 63 are tried, and the renderer of the first window that has one is returned;
     luaL_error does not return, so the NULL after it is never used. */
  for (Uint32 id = 1; id < 64; id++) {
    SDL_Window *window = SDL_GetWindowFromID(id);
    SDL_Renderer *renderer = window ? SDL_GetRenderer(window) : NULL;
    if (renderer)
      return renderer;
  }
  luaL_error(L, "qmtest: no drawing target");
  return NULL;
}

static int push(lua_State *L, SDL_Event *event) {
  if (SDL_PushEvent(event) < 0)
    return luaL_error(L, "qmtest: %s", SDL_GetError());
  return 0;
}

/* Only type, state and sym are set, with no scancode, modifiers or window; a true second argument
   to qmtest.key makes it a release. */
static int key(lua_State *L, SDL_Keycode sym, int up) {
  SDL_Event event;
  SDL_zero(event);
  event.type = up ? SDL_KEYUP : SDL_KEYDOWN;
  event.key.state = up ? SDL_RELEASED : SDL_PRESSED;
  event.key.keysym.sym = sym;
  return push(L, &event);
}

/* Only the press of Escape is pushed, with no release. */
static int qm_escape(lua_State *L) { return key(L, SDLK_ESCAPE, 0); }

static int qm_key(lua_State *L) {
  return key(L, (SDL_Keycode)luaL_checkinteger(L, 1), lua_toboolean(L, 2));
}

static int qm_quit(lua_State *L) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_QUIT;
  return push(L, &event);
}

/* The pointer moves to (10,10), then the left button is pressed and released; the release reuses
   the press event, changing only its type and state. */
static int qm_mouse(lua_State *L) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_MOUSEMOTION;
  event.motion.x = 10;
  event.motion.y = 10;
  push(L, &event);
  SDL_zero(event);
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = SDL_PRESSED;
  push(L, &event);
  event.type = SDL_MOUSEBUTTONUP;
  event.button.state = SDL_RELEASED;
  return push(L, &event);
}

/* n mouse motion events, for bursts ahead of a key. */
static int qm_motion(lua_State *L) {
  /* x wraps every 1920, so n = 2000 gives x from 0 to 1919 and then 0 to 79; zero or a negative n
     pushes nothing. */
  lua_Integer n = luaL_checkinteger(L, 1);
  SDL_Event event;
  for (lua_Integer i = 0; i < n; i++) {
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = (Sint32)(i % 1920);
    event.motion.y = 10;
    push(L, &event);
  }
  return 0;
}

/* The key codes the studio answers, by name, for qmtest.key. */
static void setKeys(lua_State *L) {
  static const struct {
    const char *name;
    SDL_Keycode sym;
  } keys[] = {{"space", SDLK_SPACE},   {"left", SDLK_LEFT},         {"right", SDLK_RIGHT},
              {"pageup", SDLK_PAGEUP}, {"pagedown", SDLK_PAGEDOWN}, {"home", SDLK_HOME},
              {"tab", SDLK_TAB},       {"f11", SDLK_F11},           {"l", SDLK_l},
              {"r", SDLK_r},           {"escape", SDLK_ESCAPE},     {"i", SDLK_i},
              {"o", SDLK_o}};
  /* The hash part is sized for every name, and the table is stored as field "keys" of the module
     table below it, so qmtest.keys.space gives SDLK_SPACE. */
  lua_createtable(L, 0, (int)(sizeof keys / sizeof keys[0]));
  for (size_t i = 0; i < sizeof keys / sizeof keys[0]; i++) {
    lua_pushinteger(L, keys[i].sym);
    lua_setfield(L, -2, keys[i].name);
  }
  lua_setfield(L, -2, "keys");
}

/* The whole target as ARGB words; the caller frees it. */
static Uint32 *readAll(lua_State *L, int *w, int *h) {
  SDL_Renderer *renderer = target(L);
  if (SDL_GetRendererOutputSize(renderer, w, h) != 0)
    luaL_error(L, "qmtest: %s", SDL_GetError());
  /* The size is computed in size_t so that large outputs do not overflow int; the pitch of w * 4
     matches four bytes a pixel. */
  Uint32 *pixels = malloc((size_t)*w * (size_t)*h * 4);
  if (!pixels)
    luaL_error(L, "qmtest: out of memory");
  /* The buffer is freed before raising, because luaL_error jumps out of this function and would
     leak it. */
  if (SDL_RenderReadPixels(renderer, NULL, SDL_PIXELFORMAT_ARGB8888, pixels, *w * 4) != 0) {
    free(pixels);
    luaL_error(L, "qmtest: %s", SDL_GetError());
  }
  return pixels;
}

static int qm_pixel(lua_State *L) {
  /* A 1x1 rectangle is read; the ARGB word 0xFF10FF20 gives r, g, b, a = 16, 255, 32, 255. */
  SDL_Rect rect = {(int)luaL_checkinteger(L, 1), (int)luaL_checkinteger(L, 2), 1, 1};
  Uint32 argb = 0;
  if (SDL_RenderReadPixels(target(L), &rect, SDL_PIXELFORMAT_ARGB8888, &argb, 4) != 0)
    return luaL_error(L, "qmtest: %s", SDL_GetError());
  lua_pushinteger(L, (argb >> 16) & 0xff);
  lua_pushinteger(L, (argb >> 8) & 0xff);
  lua_pushinteger(L, argb & 0xff);
  lua_pushinteger(L, argb >> 24);
  return 4;
}

static int qm_bounds(lua_State *L) {
  int w, h, x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  Uint32 *pixels = readAll(L, &w, &h);
  /* A pixel counts when any of R, G or B is nonzero, whatever its alpha; rows run top down, so y0
     comes from the first hit and y1 from the last, and hits at (5,2) and (3,4) give 3, 2, 5, 4. */
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (pixels[(size_t)y * (size_t)w + (size_t)x] & 0xffffff) {
        if (x0 < 0 || x < x0) x0 = x;
        if (y0 < 0) y0 = y;
        if (x > x1) x1 = x;
        y1 = y;
      }
  free(pixels);
  /* An all-black target returns no values at all. */
  if (x0 < 0)
    return 0;
  lua_pushinteger(L, x0);
  lua_pushinteger(L, y0);
  lua_pushinteger(L, x1);
  lua_pushinteger(L, y1);
  return 4;
}

static int qm_nonblack(lua_State *L) {
  int w, h;
  long count = 0;
  Uint32 *pixels = readAll(L, &w, &h);
  for (size_t i = 0; i < (size_t)w * (size_t)h; i++)
    count += (pixels[i] & 0xffffff) != 0;
  free(pixels);
  lua_pushinteger(L, count);
  return 1;
}

/* The whole target as a binary PPM file, to be compared with other
   programs' pictures. */
static int qm_save(lua_State *L) {
  const char *path = luaL_checkstring(L, 1);
  int w, h;
  Uint32 *pixels = readAll(L, &w, &h);
  FILE *file = fopen(path, "wb");
  /* The P6 header is followed by packed RGB triples with alpha dropped; a failed open or header
     write skips the pixel loop. */
  int ok = file != NULL && fprintf(file, "P6\n%d %d\n255\n", w, h) > 0;
  for (size_t i = 0; ok && i < (size_t)w * (size_t)h; i++) {
    unsigned char rgb[3] = {(pixels[i] >> 16) & 0xff, (pixels[i] >> 8) & 0xff,
                            pixels[i] & 0xff};
    ok = fwrite(rgb, 1, 3, file) == 3;
  }
  /* fclose runs even after a failed write, and the result is true only if both succeeded. */
  ok = file != NULL && fclose(file) == 0 && ok;
  free(pixels);
  if (!ok)
    return luaL_error(L, "qmtest: cannot write %s", path);
  return 0;
}

static int qm_ticks(lua_State *L) {
  lua_pushnumber(L, SDL_GetTicks());
  return 1;
}

/* Milliseconds of the high-resolution counter, for timings finer than ticks. */
static int qm_ms(lua_State *L) {
  lua_pushnumber(L, (lua_Number)SDL_GetPerformanceCounter() * 1000.0 /
                        (lua_Number)SDL_GetPerformanceFrequency());
  return 1;
}

static int qm_flush(lua_State *L) {
  (void)L;
  /* Text printed so far is pushed out now, rather than waiting for the stdout buffer to fill or
     the program to end. */
  fflush(stdout);
  return 0;
}

int luaopen_qmtest(lua_State *L) {
  static const luaL_Reg functions[] = {
      {"escape", qm_escape}, {"key", qm_key},       {"quit", qm_quit},
      {"mouse", qm_mouse},   {"pixel", qm_pixel},   {"bounds", qm_bounds},
      {"nonblack", qm_nonblack}, {"ticks", qm_ticks}, {"flush", qm_flush},
      {"motion", qm_motion},     {"ms", qm_ms},         {"save", qm_save},
      {NULL, NULL}};
  luaL_newlib(L, functions);
  /* The key table is added after luaL_newlib, so the library table sits just below it on the
     stack. */
  setKeys(L);
  return 1;
}
