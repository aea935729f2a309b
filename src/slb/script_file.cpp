#include "slb/script_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "slb/interrupt.h"

namespace SLB {

/* The refusal of what is no regular file; LUA_OK when the path may load. */
static int refuseIrregular(lua_State *L, const char *path) {
  struct stat info;
  /* A path that cannot be examined is left to the load, which says why. */
  if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
    const char *why =
        S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
    lua_pushfstring(L, "cannot open %s: %s", path, why);
    return LUA_ERRFILE;
  }
  return LUA_OK;
}

int loadScriptFile(lua_State *L, const char *path) {
  int status = refuseIrregular(L, path);
  return status != LUA_OK ? status : luaL_loadfilex(L, path, "t");
}

namespace {

/* The file as luaL_loadfilex hands it to the parser: an optional UTF-8
   byte order mark dropped, and a first line starting with '#' replaced by
   its line end, so that line numbers stay right. */
struct Source {
  FILE *file;
  int pending = 0; /* bytes already in block, handed over first */
  bool stopped = false;
  char block[LUAL_BUFFERSIZE];
};

int skipByteOrderMark(Source &s) {
  const char *mark = "\xEF\xBB\xBF";
  s.pending = 0;
  int c;
  do {
    c = std::getc(s.file);
    if (c == EOF || c != static_cast<unsigned char>(*mark++))
      return c;
    s.block[s.pending++] = static_cast<char>(c);
  } while (*mark != '\0');
  s.pending = 0; /* the whole mark: dropped */
  return std::getc(s.file);
}

/* True when a first line was skipped; c gets the first byte for the parser. */
bool skipFirstComment(Source &s, int &c) {
  c = skipByteOrderMark(s);
  if (c != '#')
    return false;
  do
    c = std::getc(s.file);
  while (c != EOF && c != '\n');
  c = std::getc(s.file);
  return true;
}

const char *readBlock(lua_State *, void *data, size_t *size) {
  Source &s = *static_cast<Source *>(data);
  if (timeIsUp()) {
    s.stopped = true;
    return nullptr;
  }
  if (s.pending > 0) {
    *size = static_cast<size_t>(s.pending);
    s.pending = 0;
  } else {
    if (std::feof(s.file)) /* another fread would wait on a terminal */
      return nullptr;
    *size = std::fread(s.block, 1, sizeof s.block, s.file);
  }
  return s.block;
}

/* Replaces the chunk name at nameIndex with the message, as Lua's own. */
int fileError(lua_State *L, const char *what, const char *path, int nameIndex) {
  lua_pushfstring(L, "cannot %s %s: %s", what, path, std::strerror(errno));
  lua_remove(L, nameIndex);
  return LUA_ERRFILE;
}

} // namespace

int loadScriptFileWithin(lua_State *L, const char *path, size_t *bytesRead) {
  *bytesRead = 0;
  int status = refuseIrregular(L, path);
  if (status != LUA_OK)
    return status;
  /* The name first: a memory error then leaves no file open. */
  int nameIndex = lua_gettop(L) + 1;
  lua_pushfstring(L, "@%s", path);
  Source s;
  s.file = std::fopen(path, "r");
  if (!s.file)
    return fileError(L, "open", path, nameIndex);
  int c;
  if (skipFirstComment(s, c))
    s.block[s.pending++] = '\n';
  if (c == LUA_SIGNATURE[0]) { /* read again from the start, as Lua does */
    std::rewind(s.file);
    skipFirstComment(s, c);
  }
  if (c != EOF)
    s.block[s.pending++] = static_cast<char>(c);
  status = lua_load(L, readBlock, &s, lua_tostring(L, nameIndex), "t");
  bool failedRead = std::ferror(s.file) != 0;
  off_t at = ftello(s.file);
  *bytesRead = at > 0 ? static_cast<size_t>(at) : 0;
  std::fclose(s.file);
  if (failedRead) {
    lua_settop(L, nameIndex);
    return fileError(L, "read", path, nameIndex);
  }
  lua_remove(L, nameIndex);
  if (s.stopped) { /* whatever the parser made of a cut text */
    lua_pop(L, 1);
    lua_pushstring(L, timeIsUpMessage());
    return LUA_ERRRUN;
  }
  return status;
}

} // namespace SLB
