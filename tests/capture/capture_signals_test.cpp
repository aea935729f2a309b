/* A capture ended by a signal: the status a shell would show, a word on
   standard error where it can still be said, and no temporary left; and
   the temporaries of runs that died without a word, removed by the next
   capture to the same OUT. */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "capture_show.h"
#include "robust_inputs.h"

namespace {

const char *const CALLBACKS = "function onFrame(r) end\nfunction onBeat(r) end\n"
                              "function onBeat16(r) end\n";

/* Sends the capture `signals` (kill's names) at its tenth frame. popen, not
   os.execute: system() ignores SIGINT while it waits. */
std::string signalledShow(const std::string &signals) {
  return std::string("renderer = SLB.demo.Renderer()\n") + CALLBACKS +
         "local n = 0\nfunction onFrame(r) n = n + 1\n"
         "  if n == 10 then io.popen('" +
         signals + "'):close() end end\n";
}

std::string progressThen(const std::string &rest) {
  return "(quavermoth-capture: [0-9]+% [^\n]*\n)*" + rest;
}

} // namespace

/* The script is stopped where it is (in the frame that sent the signal, or
   just after), with the status 128 + the signal's number. */
TEST(CaptureSignals, EverySignalThatWouldEndItEndsItCleanly) {
  struct Case {
    int signal;
    const char *kill, *words;
  } cases[] = {
      {SIGTERM, "kill -TERM $PPID", "interrupted by SIGTERM"},
      {SIGHUP, "kill -HUP $PPID", "interrupted by SIGHUP"},
      {SIGUSR1, "kill -USR1 $PPID", "interrupted by SIGUSR1"},
      {SIGXCPU, "kill -XCPU $PPID", "interrupted by SIGXCPU"},
      {SIGALRM, "kill -ALRM $PPID", "interrupted by SIGALRM"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words);
    for (const char *out : {"show.mp4", "frames/"}) {
      SCOPED_TRACE(out);
      e2e::Options options = capture::show(signalledShow(c.kill), "short.mp3",
                                           {"-o", out, "--size", "16x16"});
      e2e::Run run = capture::run(options);
      EXPECT_EQ(run.status, 128 + c.signal);
      EXPECT_EQ(run.out, "GO!created renderer\ndestroyed renderer\n");
      EXPECT_TRUE(std::regex_match(
          run.err, std::regex(progressThen("quavermoth-capture: " + std::string(c.words) +
                                           " at frame (9 \\(music time 0:00\\.150|10 "
                                           "\\(music time 0:00\\.166)\\); "
                                           "nothing was written to " +
                                           out + "\n"))))
          << run.err;
      EXPECT_EQ(capture::folderEntries(), capture::inputsOf(options));
    }
  }
}

/* Piped into head: the output is gone, so the capture ends (141, as a
   shell shows SIGPIPE), says so on standard error, and leaves nothing. */
TEST(CaptureSignals, AClosedPipeEndsItCleanly) {
  e2e::Options options = capture::show(
      std::string("renderer = SLB.demo.Renderer()\n") + CALLBACKS +
          "function onFrame(r)\n"
          "  if r:time() >= 500 then while true do print('more') end end\nend\n",
      "short.mp3", {"-o", "show.mp4", "--size", "16x16"});
  options.wrapper = {"bash", "-c", "\"$@\" | head -n 1; exit ${PIPESTATUS[0]}", "bash"};
  e2e::Run run = capture::run(options);
  EXPECT_EQ(run.status, 141);
  EXPECT_EQ(run.out, "GO!created renderer\n");
  EXPECT_TRUE(std::regex_match(
      run.err,
      std::regex(progressThen("quavermoth-capture: its output was closed "
                              "\\(SIGPIPE\\) at frame [0-9]+ \\(music time "
                              "[0-9:.]+\\); nothing was written to show\\.mp4\n"))))
      << run.err;
  EXPECT_EQ(capture::folderEntries(), capture::inputsOf(options));
}

/* A script that never returns, at its top level or in a frame, is stopped
   by the first Ctrl-C or SIGTERM. */
TEST(CaptureSignals, AScriptThatNeverReturnsIsStopped) {
  struct Case {
    const char *kill;
    int signal;
    const char *words;
    bool topLevel;
  } cases[] = {
      {"kill -INT $PPID", SIGINT, "interrupted", false},
      {"kill -TERM $PPID", SIGTERM, "interrupted by SIGTERM", false},
      {"kill -INT $PPID", SIGINT, "interrupted", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.kill) + (c.topLevel ? " at the top level" : ""));
    std::string endless =
        std::string("io.popen('") + c.kill + "'):close() while true do end";
    e2e::Options options =
        capture::show(std::string("renderer = SLB.demo.Renderer()\n") + CALLBACKS +
                          (c.topLevel ? endless + "\n"
                                      : "function onFrame(r) if r:time() >= 500 then " +
                                            endless + " end end\n"),
                      "short.mp3", {"-o", "show.mp4", "--size", "16x16"});
    e2e::Run run = capture::run(options);
    EXPECT_EQ(run.status, 128 + c.signal);
    EXPECT_EQ(run.out, "GO!created renderer\ndestroyed renderer\n");
    std::string where = c.topLevel ? "while skript\\.lua ran its top level, before the "
                                     "first frame"
                                   : "at frame 30 \\(music time 0:00\\.500\\)";
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex(progressThen("quavermoth-capture: " + std::string(c.words) +
                                         " " + where +
                                         "; nothing was written to "
                                         "show\\.mp4\n"))))
        << run.err;
    EXPECT_EQ(capture::folderEntries(), capture::inputsOf(options));
  }
}

/* Ends that cannot wait for the next frame still take the temporary, a
   frames folder too: a second signal, and a crash, which then goes on as
   it would have (killed by its signal, a core where one is made). */
TEST(CaptureSignals, EndsThatCannotWaitStillRemoveTheTemporary) {
  struct Case {
    const char *name, *kill;
    int status, signal;
  } cases[] = {
      {"a second signal", "kill -INT $PPID; kill -TERM $PPID", -2, 0},
      {"a quit, which asks for a core", "kill -QUIT $PPID", -1, SIGQUIT},
      {"a crash", "kill -SEGV $PPID", -1, SIGSEGV},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const char *out : {"show.mp4", "frames/"}) {
      SCOPED_TRACE(out);
      e2e::Options options = capture::show(signalledShow(c.kill), "short.mp3",
                                           {"-o", out, "--size", "16x16"});
      options.wrapper = {"sh", "-c", "ulimit -c 0 && exec \"$@\"", "sh"};
      e2e::Run run = capture::run(options);
      if (c.status == -2) /* the second, whichever it was, ends it at once */
        EXPECT_TRUE(run.status == 128 + SIGINT || run.status == 128 + SIGTERM)
            << run.status;
      else if (robust::UNDER_ASAN && c.signal == SIGSEGV) /* the sanitizer's report */
        EXPECT_NE(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
      else
        EXPECT_EQ(run.signal, c.signal);
      EXPECT_EQ(run.out, "GO!created renderer\n");
      EXPECT_EQ(capture::folderEntries(), capture::inputsOf(options));
    }
  }
}

/* A run killed outright leaves its temporary; the next capture to that OUT
   removes it and says so, but leaves one whose run still lives. Both runs
   share one folder: the first kills itself, the second runs to its end. */
TEST(CaptureSignals, TheNextCaptureRemovesWhatDeadRunsLeft) {
  for (const char *out : {"show.mp4", "frames/"}) {
    SCOPED_TRACE(out);
    std::string name = std::string(out) == "frames/" ? "frames" : out;
    std::string alive = "." + name + ".part-alive1";
    e2e::Options options = capture::show(
        std::string("renderer = SLB.demo.Renderer()\n") + CALLBACKS +
            "if not io.open('killed') then\n  io.open('killed', 'w'):close()\n"
            "  local n = 0\n  function onFrame(r) n = n + 1\n"
            "    if n == 5 then io.popen('kill -KILL $PPID'):close() end end\nend\n",
        "short.mp3", {"-o", out, "--size", "16x16", "--to", "500"});
    options.files[alive] = "";
    /* flock holds the lock of a live capture on it for the whole time. */
    options.wrapper = {"flock", alive, "sh", "-c", "\"$@\"; exec \"$@\"", "sh"};
    e2e::Run run = capture::run(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_search(
        run.err, std::regex("quavermoth-capture: removed \\." + name +
                            "\\.part-[A-Za-z0-9]{6} beside " + out +
                            ", left by a capture that is no longer running\n")))
        << run.err;
    EXPECT_EQ(run.err.find("alive1"), std::string::npos) << run.err;
    std::set<std::string> left = capture::inputsOf(options);
    left.insert({"killed", name});
    EXPECT_EQ(capture::folderEntries(), left);
  }
}
