/* A skript.lua that is not a script in plain text: precompiled chunks, damaged
   ones, and paths that are no regular file (FIFOs, directories, devices).
   Each gets the usual load report at once; the script's own loaders still
   take precompiled chunks. */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "harness.h"
#include "robust_inputs.h"

namespace {

std::string loadFailure(const std::string &message) {
  return reports::critical(1696, message);
}

int appendBytes(lua_State *, const void *p, size_t size, void *out) {
  static_cast<std::string *>(out)->append(static_cast<const char *>(p), size);
  return 0;
}

/* What luac would write for source. */
std::string compiled(const char *source) {
  lua_State *L = luaL_newstate();
  std::string bytes;
  if (luaL_loadstring(L, source) == LUA_OK)
    lua_dump(L, appendBytes, &bytes);
  lua_close(L);
  return bytes;
}

std::string damaged(std::string bytes) {
  /* an instruction in the middle of the code, as a bad copy would leave it */
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
  return bytes;
}

/* ---- precompiled chunks ---- */

struct ChunkCase {
  const char *name;
  std::string bytes;
};

void PrintTo(const ChunkCase &c, std::ostream *os) { *os << c.name; }

class RobustPrecompiled : public testing::TestWithParam<ChunkCase> {};

TEST_P(RobustPrecompiled, IsRefusedBeforeItRuns) {
  e2e::Options options;
  options.script = GetParam().bytes;
  options.timeoutSeconds = 20; /* a show that ran instead has no end */
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.out, "GO!");
  EXPECT_EQ(run.err, loadFailure("attempt to load a binary chunk (mode is 't')"));
  EXPECT_EQ(run.status, 129);
}

const char *const SHOW = "print('compiled') for i = 1, 3 do print(i) end";

INSTANTIATE_TEST_SUITE_P(
    Chunks, RobustPrecompiled,
    testing::Values(ChunkCase{"Whole", compiled(SHOW)},
                    ChunkCase{"Damaged", damaged(compiled(SHOW))},
                    ChunkCase{"AfterAHashLine", "#!/usr/bin/lua5.2\n" + compiled(SHOW)},
                    ChunkCase{"OnlyTheSignature", "\x1bLua"}),
    [](const testing::TestParamInfo<ChunkCase> &info) { return info.param.name; });

/* The script's own choice: load, loadfile and dofile take binary chunks. */
TEST(RobustPrecompiled, TheScriptsOwnLoadersStillTakeThem) {
  e2e::Options options;
  options.script = R"(
    local qmtest = require "qmtest"
    local bytes = string.dump(function(...) return "ran " .. select("#", ...) end)
    print(load(bytes)())
    local file = assert(io.open("chunk.out", "wb"))
    file:write(bytes)
    file:close()
    print(loadfile("chunk.out")(1))
    print(dofile("chunk.out"))
    print(load(bytes, "chunk", "t"))
    qmtest.quit()
  )";
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(
      e2e::withoutFps(run.out),
      "GO!ran 0\nran 1\nran 0\nnil\tattempt to load a binary chunk (mode is 't')\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

/* ---- paths that are no regular file ---- */

class RobustScriptPath : public testing::TestWithParam<robust::NotRegularCase> {};

/* A FIFO without a writer would block the open for ever, a device would
   never end: neither is opened. */
TEST_P(RobustScriptPath, CannotBeOpened) {
  const robust::NotRegularCase &c = GetParam();
  e2e::Options options;
  options.hasScript = false;
  options.wrapper = robust::madeFirst(c);
  options.timeoutSeconds = 20;
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.out, "GO!");
  EXPECT_EQ(run.err, loadFailure("cannot open skript.lua: " + c.reason));
  EXPECT_EQ(run.status, 129);
}

INSTANTIATE_TEST_SUITE_P(Paths, RobustScriptPath,
                         testing::ValuesIn(robust::notRegularFiles("skript.lua")),
                         robust::caseName);

TEST(RobustScriptPath, ALinkToAScriptRunsIt) {
  e2e::Options options;
  options.hasScript = false;
  options.files = {{"show.lua", "print('linked') require('qmtest').quit()\n"}};
  options.wrapper = {"/bin/sh", "-c", "ln -s show.lua skript.lua && exec \"$0\""};
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!linked\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

} // namespace
