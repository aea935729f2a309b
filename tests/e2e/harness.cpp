/*
 * Each run gets a fresh temporary folder holding the script, the music, fixture copies and extra
 * files; the program is then forked and executed there with a built environment and standard input
 * from /dev/null. The parent reads both output pipes until they close or the deadline passes,
 * firing each Step's action once its text appears, and then reaps the child for its exit status or
 * signal. lastDir and running are state shared across calls: lastDir keeps the previous run's
 * folder until the next run deletes it, and running holds the child's pid only while runPlayer
 * waits on it.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

extern char **environ;

namespace fs = std::filesystem;

namespace e2e {

static std::string lastDir;
static pid_t running = -1;

std::string fixturePath(const std::string &name) {
  return std::string(QM_FIXTURE_DIR) + "/" + name;
}

// Only a failed open makes this throw, because the stream-buffer iterators read the buffer
// directly and set no stream flags.
std::string sourceFile(const std::string &path) {
  std::ifstream file(std::string(QM_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)),
                    std::istreambuf_iterator<char>());
  if (!file)
    throw std::runtime_error("cannot read " + path);
  return bytes;
}

std::string lastRunDir() { return lastDir; }

int runningPid() { return running; }

// Each match is removed together with its newline wherever it falls in the text, so "GO!FPS:
// 60\nx" becomes "GO!x".
std::string withoutFps(const std::string &out) {
  static const std::regex fps("FPS: -?[0-9]+\n");
  return std::regex_replace(out, fps, "");
}

void writeFile(const std::string &path, const std::string &bytes) {
  // Missing parent folders are created first, so a path such as "a/b/c.png" works in a new folder.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file)
    throw std::runtime_error("cannot write " + path);
}

void saveFile(const std::string &path, const std::string &bytes, SaveStyle style) {
  switch (style) {
  case SaveStyle::InPlace:
    writeFile(path, bytes);
    break;
  case SaveStyle::RenameOver:
    // The new bytes go to a sibling ".saving" file, so the real path changes in one rename and
    // never appears half written.
    writeFile(path + ".saving", bytes);
    fs::rename(path + ".saving", path);
    break;
  case SaveStyle::DeleteAndCreate:
    fs::remove(path);
    /* long enough for a poll to see the file gone */
    usleep(100 * 1000);
    writeFile(path, bytes);
    break;
  }
}

// The previous run's folder is deleted first, so at most one run folder remains on disk; mkdtemp
// replaces the six X's inside pattern's own buffer, which then becomes the path.
static std::string makeRunDir() {
  if (!lastDir.empty())
    fs::remove_all(lastDir);
  std::string pattern = (fs::temp_directory_path() / "qm-e2e-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  lastDir = pattern;
  return pattern;
}

/* name=value pairs of our environment with the run's settings on top. */
static std::vector<std::string> buildEnvironment(const Options &options) {
  // The three defaults come first so that options.env entries appended after them replace them in
  // the loop below.
  std::vector<std::pair<std::string, std::string>> set = {
      {"SDL_VIDEODRIVER", "dummy"},
      {"SDL_AUDIODRIVER", "dummy"},
      {"LUA_CPATH", std::string(QM_LUA_CPATH_DIR) + "/?.so;;"},
  };
  set.insert(set.end(), options.env.begin(), options.env.end());
  std::vector<std::string> env;
  // Inherited entries are kept only when no setting has the same name; an entry without '=' takes
  // its whole text as its name.
  for (char **e = environ; *e; e++) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (auto &kv : set)
      overridden = overridden || kv.first == name;
    if (!overridden)
      env.push_back(entry);
  }
  for (auto &kv : set) {
    /* Later settings win: drop an earlier one of the same name. */
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, kv.first.size() + 1, kv.first + "=") == 0 ? env.erase(it)
                                                                    : it + 1;
    env.push_back(kv.first + "=" + kv.second);
  }
  // Removal runs last, so a name that is both in env and in unset ends up absent.
  for (auto &name : options.unset)
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
  return env;
}

// The pointers borrow each string's buffer, so the strings must outlive the result and stay
// unmodified; the final null ends the list, as execvpe needs.
static std::vector<char *> pointers(std::vector<std::string> &strings) {
  std::vector<char *> out;
  for (auto &s : strings)
    out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

Run runPlayer(const Options &options) {
  std::string dir = makeRunDir();
  if (options.hasScript)
    writeFile((fs::path(dir) / "skript.lua").string(), options.script);
  if (!options.music.empty())
    fs::copy_file(fixturePath(options.music), fs::path(dir) / "lowrider.mp3");
  for (auto &kv : options.copies) {
    fs::create_directories((fs::path(dir) / kv.first).parent_path());
    fs::copy_file(fixturePath(kv.second), fs::path(dir) / kv.first);
  }
  for (auto &kv : options.files) {
    fs::create_directories((fs::path(dir) / kv.first).parent_path());
    writeFile((fs::path(dir) / kv.first).string(), kv.second);
  }

  // Wrapper words come first, so with {"valgrind", "-q"} the command becomes valgrind -q, then the
  // player, then args.
  std::vector<std::string> args = options.wrapper;
  args.push_back(options.program.empty() ? QM_PLAYER_PATH : options.program);
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env = buildEnvironment(options);
  std::vector<char *> argv = pointers(args), envp = pointers(env);

  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
    throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Its own process group lets the timeout's kill(-pid) reach the program and every process it
    // or a wrapper started.
    setpgid(0, 0);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    // Status 127 marks a failed chdir or exec; execvpe searches PATH for argv[0] when it has no
    // slash.
    if (chdir(dir.c_str()) != 0)
      _exit(127);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent closes its write ends so that reads return end-of-file once the child side closes;
  // otherwise the loop could end only at the deadline.
  close(outPipe[1]);
  close(errPipe[1]);
  running = pid;

  Run run;
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string *sinks[2] = {&run.out, &run.err};
  int openPipes = 2;
  size_t step = 0, outFrom = 0, errFrom = 0;
  while (openPipes > 0) {
    // Steps are checked before every poll, and several can fire in one pass; each searches its own
    // stream only past the previous match there, so two steps waiting on the same text need it to
    // appear twice.
    while (step < options.steps.size()) {
      const Step &next = options.steps[step];
      const std::string &text = next.inStderr ? run.err : run.out;
      size_t &from = next.inStderr ? errFrom : outFrom;
      size_t at = text.find(next.when, from);
      if (at == std::string::npos)
        break;
      from = at + next.when.size();
      step++;
      next.action(dir);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    // At the deadline the whole group gets SIGKILL and reading stops at once; waitpid then reports
    // the signal.
    if (left <= 0) {
      run.timedOut = true;
      kill(-pid, SIGKILL);
      break;
    }
    // A failed poll, such as one interrupted by a signal, is retried with the remaining time
    // recomputed.
    if (poll(fds, 2, static_cast<int>(left)) < 0)
      continue;
    for (int i = 0; i < 2; i++) {
      // A hang-up with no data makes read return 0, which closes that pipe; its fd becomes -1,
      // which this check skips and poll ignores.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        openPipes--;
      }
    }
  }
  for (auto &fd : fds)
    if (fd.fd >= 0)
      close(fd.fd);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  running = -1;
  // On a signal, status stays -1; on a normal exit, signal stays 0.
  if (WIFEXITED(wstatus)) {
    run.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    run.signal = WTERMSIG(wstatus);
  }
  return run;
}

} // namespace e2e
