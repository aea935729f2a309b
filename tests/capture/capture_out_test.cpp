/* Where a capture may go: every OUT that the final rename could not take is
   refused before the first frame, with the reason; a symbolic link is
   written through and stays a link; a long name is no harder than a short
   one. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "capture_show.h"

namespace fs = std::filesystem;

namespace {

const char *const SHOW = "renderer = SLB.demo.Renderer()\nfunction onFrame(r) end\n"
                         "function onBeat(r) end\nfunction onBeat16(r) end\n";

/* Every name under the last run's folder, with what links point to. */
std::set<std::string> treeOfRun() {
  std::set<std::string> names;
  std::string top = e2e::lastRunDir();
  for (auto &e : fs::recursive_directory_iterator(top)) {
    std::string name = e.path().string().substr(top.size() + 1);
    if (e.is_symlink())
      name += " -> " + fs::read_symlink(e.path()).string();
    names.insert(name);
  }
  return names;
}

bool commandWorks(const char *command) { return std::system(command) == 0; }

} // namespace

TEST(CaptureOut, WhatTheRenameCannotTakeIsRefusedAtTheStart) {
  struct Case {
    const char *name;
    std::vector<std::string> wrapper; /* makes the place, then runs the capture */
    std::vector<std::string> args;
    const char *err;
    const char *needs; /* a command that must work, or the case is skipped */
  } cases[] = {
      {"the folder it is started from",
       {"sh", "-c", "mkdir empty && cd empty && exec \"$@\"", "sh"},
       {"..", "-o", "./"},
       "./: names a folder that cannot be replaced: name a new one inside it, such as "
       "frames/",
       nullptr},
      {"its parent",
       {"sh", "-c", "mkdir -p empty/inner && cd empty/inner && exec \"$@\"", "sh"},
       {"../..", "-o", "../"},
       "../: names a folder that cannot be replaced: name a new one inside it, such as "
       "frames/",
       nullptr},
      {"an empty mount point",
       {"unshare", "-rm", "sh", "-c",
        "mkdir empty && mount -t tmpfs none empty && "
        "exec \"$@\"",
        "sh"},
       {"-o", "empty/"},
       "empty/: is a mount point, which cannot be replaced: name a new folder inside it",
       "unshare -rm sh -c 'mount -t tmpfs none /mnt'"},
      {"a file mounted over",
       {"unshare", "-rm", "sh", "-c",
        "mkdir empty && touch empty/show.mp4 lowrider.copy && "
        "mount --bind lowrider.copy empty/show.mp4 && "
        "exec \"$@\"",
        "sh"},
       {"-o", "empty/show.mp4"},
       "empty/show.mp4: is a mount point, which cannot be replaced",
       "unshare -rm sh -c 'mount -t tmpfs none /mnt'"},
      {"a loop of links",
       {"sh", "-c",
        "mkdir empty && ln -s b.mp4 empty/a.mp4 && ln -s a.mp4 empty/b.mp4 && "
        "exec \"$@\"",
        "sh"},
       {"-o", "empty/a.mp4"},
       "empty/a.mp4: Too many levels of symbolic links",
       nullptr},
      {"another user's file in a sticky folder",
       {"sh", "-c",
        "chmod 755 . && mkdir -m 1777 empty && touch empty/show.mp4 && "
        "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"",
        "sh"},
       {"-o", "empty/show.mp4"},
       "empty/show.mp4: belongs to another user in a folder where only owners may "
       "replace "
       "entries",
       "[ \"$(id -u)\" = 0 ] && command -v setpriv >/dev/null"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs && !commandWorks(c.needs)) {
      std::printf("skipped: %s (cannot %s here)\n", c.name, c.needs);
      continue;
    }
    e2e::Options options = capture::show(SHOW, "short.mp3", c.args);
    options.wrapper = c.wrapper;
    e2e::Run run = capture::run(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("quavermoth-capture: ") + c.err + "\n");
    std::set<std::string> entries;
    for (auto &e : fs::directory_iterator(e2e::lastRunDir() + "/empty"))
      entries.insert(e.path().filename().string());
    for (const std::string &name : entries) /* nothing new beside what was there */
      EXPECT_TRUE(name == "inner" || name == "show.mp4" || name == "a.mp4" ||
                  name == "b.mp4")
          << name;
  }
}

/* A link OUT is written through: what it points to is replaced (or made,
   for a link to nothing), and the link stays as it was. */
TEST(CaptureOut, ALinkIsWrittenThroughAndStays) {
  struct Case {
    const char *out;
    std::vector<std::string> wrapper;
    std::set<std::string> tree; /* of the run's folder, the show's files aside */
  } cases[] = {
      {"link.mp4",
       {"sh", "-c", "echo old > real.mp4 && ln -s real.mp4 link.mp4 && exec \"$@\"",
        "sh"},
       {"link.mp4 -> real.mp4", "real.mp4"}},
      {"link.mp4",
       {"sh", "-c", "mkdir renders && ln -s renders/new.mp4 link.mp4 && exec \"$@\"",
        "sh"},
       {"link.mp4 -> renders/new.mp4", "renders", "renders/new.mp4"}},
      {"link/",
       {"sh", "-c", "mkdir target && ln -s target link && exec \"$@\"", "sh"},
       {"link -> target", "target", "target/000000.png", "target/000001.png",
        "target/audio.wav"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(*c.tree.begin());
    e2e::Options options = capture::show(
        SHOW, "short.mp3", {"-o", c.out, "--size", "16x16", "--fps", "4", "--to", "500"});
    options.wrapper = c.wrapper;
    e2e::Run run = capture::run(options);
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::string> tree = treeOfRun();
    for (const std::string &name : capture::inputsOf(options))
      tree.erase(name);
    EXPECT_EQ(tree, c.tree);
    if (std::string(c.out) == "link.mp4") {
      EXPECT_GT(fs::file_size(fs::canonical(capture::inRunDir("link.mp4"))), 100u);
    }
  }
}

/* The temporary's name is kept within the folder's limit, however long OUT's
   own name is. */
TEST(CaptureOut, ANameAtTheLimitIsWritten) {
  for (size_t length : {242u, 250u, 255u}) {
    SCOPED_TRACE(length);
    std::string out = std::string(length - 4, 'x') + ".mp4";
    e2e::Options options = capture::show(
        SHOW, "short.mp3", {"-o", out, "--size", "16x16", "--fps", "4", "--to", "500"});
    e2e::Run run = capture::run(options);
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::string> left = capture::inputsOf(options);
    left.insert(out);
    EXPECT_EQ(capture::folderEntries(), left);
  }
}
