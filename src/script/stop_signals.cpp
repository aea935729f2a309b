#include "script/stop_signals.h"

#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "slb/interrupt.h"

namespace {

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from signal handlers");
sem_t wake; /* posted by every signal; never destroyed, so exit cannot race it */
const char *program = "";

/* Async-signal-safe: an atomic, the stop request and sem_post. */
void onSignal(int signal) {
  int savedErrno = errno; /* the interrupted code may be about to read it */
  int none = 0;
  caught.compare_exchange_strong(none, signal);
  SLB::requestStop();
  sem_post(&wake);
  errno = savedErrno;
}

/* Waits for up to ms, or until the semaphore is posted again. */
void waitUnlessPosted(int ms) {
  struct timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000;
  if (until.tv_nsec >= 1000000000) {
    until.tv_sec++;
    until.tv_nsec -= 1000000000;
  }
  while (sem_clockwait(&wake, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
  }
}

/* The main thread may be writing: its lock is waited for a little only. */
void flushStdout() {
  for (int tries = 0; tries < 20; tries++) {
    if (ftrylockfile(stdout) == 0) {
      fflush_unlocked(stdout);
      funlockfile(stdout);
      return;
    }
    usleep(5000);
  }
}

/* The last resort, on a thread of its own: nothing of it runs in a handler. */
void lastResort() {
  while (sem_wait(&wake) != 0) {
  }
  waitUnlessPosted(LAST_RESORT_MS);
  int signal = caught.load();
  flushStdout();
  std::string line = std::string(program) + ": " +
                     (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                     ": the shutdown did not finish within " +
                     std::to_string(LAST_RESORT_MS) + " ms; ending now\n";
  ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  (void)written; /* nothing more to be done about it */
  _exit(128 + signal);
}

} // namespace

void stopOnSignals(const char *programName) {
  program = programName;
  if (sem_init(&wake, 0, 0) != 0)
    return; /* the signals keep their default: they still end the program */
  std::thread(lastResort).detach();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onSignal; /* no SA_RESTART: a waiting read is cut short */
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
      sigaction(signal, &action, nullptr);
  }
}

int stopSignal() { return caught.load(); }
