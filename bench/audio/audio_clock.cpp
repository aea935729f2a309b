/* Clock quality: plays the demo song and polls the position like a frame
   loop would, for a while, then prints how well its steps match the time that
   passed and how far it sits from delivered-minus-latency.

   audio_clock [seconds=30] [polls-a-second=60]
   The device is SDL_AUDIODRIVER's, or the silent stand-in if that is unset. */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "audio/bass_probe.h"

using Clock = std::chrono::steady_clock;

struct Poll {
  double t;         /* ms since play */
  double heard;     /* frames, from the position */
  double delivered; /* frames, just before the position was asked */
};

int main(int argc, char **argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  double hz = argc > 2 ? std::atof(argv[2]) : 60.0;
  if (!(seconds > 1 && seconds < 3600 && hz >= 1 && hz <= 10000)) {
    std::fprintf(stderr, "usage: audio_clock [seconds] [polls a second]\n");
    return 2;
  }
  if (!std::getenv("SDL_AUDIODRIVER"))
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  std::string music = std::string(QM_SOURCE_DIR) + "/demo/lowrider.mp3";
  BASS_Init(-1, 44100, 0, nullptr, nullptr);
  HSTREAM h = BASS_StreamCreateFile(false, music.c_str(), 0, 0, 0);
  if (!h) {
    std::fprintf(stderr, "cannot play %s\n", music.c_str());
    return 1;
  }
  BassProbe probe;
  bassProbe(&probe);
  BASS_ChannelPlay(h, true);
  Clock::time_point start = Clock::now();
  std::vector<Poll> polls;
  auto period = std::chrono::duration<double>(1.0 / hz);
  for (long i = 0;; i++) {
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                              period * static_cast<double>(i)));
    BassProbe before;
    bassProbe(&before);
    Clock::time_point now = Clock::now();
    QWORD position = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    double t = std::chrono::duration<double, std::milli>(now - start).count();
    polls.push_back({t, position / 4.0, static_cast<double>(before.deliveredFrames)});
    if (t > seconds * 1000 || before.ended)
      break;
  }
  BASS_Free();

  /* Skip the first half second: the start is a step from nothing. */
  size_t first = 0;
  while (first < polls.size() && polls[first].t < 500)
    first++;
  const Poll &a = polls[first], &b = polls.back();
  double deviceRate = (b.delivered - a.delivered) / (b.t - a.t); /* frames a ms */
  double sumWall = 0, maxWall = 0, sumDev = 0, maxDev = 0;
  double offMin = 1e9, offMax = -1e9, offSum = 0;
  int backwards = 0, n = 0;
  size_t worst = first + 1;
  for (size_t i = first + 1; i < polls.size(); i++) {
    double dt = polls[i].t - polls[i - 1].t;
    double step = polls[i].heard - polls[i - 1].heard;
    if (step < 0)
      backwards++;
    double wallError = step / 44.1 - dt;
    double devError = (step - dt * deviceRate) / 44.1;
    sumWall += wallError * wallError;
    if (std::fabs(wallError) > maxWall)
      worst = i;
    maxWall = std::fmax(maxWall, std::fabs(wallError));
    sumDev += devError * devError;
    maxDev = std::fmax(maxDev, std::fabs(devError));
    double offset = (polls[i].heard - (polls[i].delivered - probe.bufferFrames)) / 44.1;
    offMin = std::fmin(offMin, offset);
    offMax = std::fmax(offMax, offset);
    offSum += offset;
    n++;
  }
  std::printf("device: %s, buffer %d frames (%.1f ms)\n",
              probe.standIn ? "silent stand-in" : std::getenv("SDL_AUDIODRIVER"),
              probe.bufferFrames, probe.bufferFrames / 44.1);
  std::printf("%d polls at %.0f Hz over %.1f s; device ran at %.4f x real time\n", n, hz,
              (b.t - a.t) / 1000, deviceRate / 44.1);
  std::printf("step error against wall time:   rms %.3f ms, max %.3f ms\n",
              std::sqrt(sumWall / n), maxWall);
  std::printf("step error against device rate: rms %.3f ms, max %.3f ms\n",
              std::sqrt(sumDev / n), maxDev);
  if (worst < polls.size()) {
    const Poll &w = polls[worst], &v = polls[worst - 1];
    std::printf("worst step at %.0f ms: %.2f ms passed, position moved %.2f ms, "
                "delivered moved %.2f ms\n",
                w.t, w.t - v.t, (w.heard - v.heard) / 44.1,
                (w.delivered - v.delivered) / 44.1);
  }
  std::printf("backward steps: %d\n", backwards);
  std::printf(
      "offset from delivered minus one buffer: min %.2f, mean %.2f, max %.2f ms\n",
      offMin, offSum / n, offMax);
  return 0;
}
