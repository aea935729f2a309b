/* A private sound server for one test program: started by sound_server.sh
   in a fresh folder, stopped (and the folder removed) with the object. Used
   by the audio library's tests and the player's end-to-end runs. */
#ifndef QM_TESTS_AUDIO_SERVERS_SOUND_SERVER_H
#define QM_TESTS_AUDIO_SERVERS_SOUND_SERVER_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class SoundServer {
public:
  /* kind: "pulseaudio" or "pipewire". */
  explicit SoundServer(const std::string &kind) : kind_(kind) {
    char pattern[] = "/tmp/qm_sound_XXXXXX";
    if (!mkdtemp(pattern))
      throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    /* Stopped by the script itself should this program end without us. */
    up_ = command("start " + kind + " '" + dir_ + "' " + std::to_string(getpid()) +
                  " >'" + dir_ + "/env' 2>'" + dir_ + "/why'");
    std::ifstream env(dir_ + "/env");
    for (std::string line; std::getline(env, line);) {
      size_t eq = line.find('=');
      if (eq != std::string::npos)
        env_.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    std::ifstream why(dir_ + "/why");
    std::ostringstream text;
    text << why.rdbuf();
    whyNot_ = text.str();
  }
  ~SoundServer() {
    stop();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  SoundServer(const SoundServer &) = delete;
  SoundServer &operator=(const SoundServer &) = delete;

  bool up() const { return up_; }
  /* What sound_server.sh said when it could not start the server. */
  const std::string &whyNot() const { return whyNot_; }
  /* The variables a client needs, NAME and value. */
  const std::vector<std::pair<std::string, std::string>> &env() const { return env_; }
  /* Makes this process a client of the server. */
  void useHere() const {
    for (const auto &variable : env_)
      setenv(variable.first.c_str(), variable.second.c_str(), 1);
  }

  /* pipewire: forces the graph's quantum (0: the streams choose again). */
  bool forceQuantum(int frames) const {
    return command("quantum '" + dir_ + "' " + std::to_string(frames));
  }
  /* Another stream joins the sink, asking for `ms` of latency. */
  bool streamBeside(int ms) const {
    return command("beside '" + dir_ + "' " + std::to_string(ms) + " >/dev/null 2>&1");
  }
  void stop() {
    if (up_)
      command("stop '" + dir_ + "' >/dev/null 2>&1");
    up_ = false;
  }

private:
  bool command(const std::string &arguments) const {
    std::string line =
        "sh '" QM_SOURCE_DIR "/tests/audio/servers/sound_server.sh' " + arguments;
    return std::system(line.c_str()) == 0;
  }

  std::string kind_, dir_, whyNot_;
  bool up_ = false;
  std::vector<std::pair<std::string, std::string>> env_;
};

#endif
