/* Plays an MP3 through the audio library and logs, about every millisecond,
   the monotonic time and the position the clock is computed from, for
   sound_offset.sh to set against a recording of what was heard.

   clock_log MP3 SECONDS LOG
   LOG lines: "<monotonic ns> <position in bytes> <frames delivered to the
   device> <latency given with the newest buffer, frames>"; the first line is
   "# output <name> buffer <frames> standin <0|1>". */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "audio/bass.h"
#include "audio/bass_probe.h"

using Clock = std::chrono::steady_clock;

static long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             Clock::now().time_since_epoch())
      .count();
}

int main(int argc, char **argv) {
  double seconds = argc == 4 ? std::atof(argv[2]) : 0.0;
  if (!(seconds > 0 && seconds < 3600)) {
    std::fprintf(stderr, "usage: clock_log MP3 SECONDS LOG\n");
    return 2;
  }
  FILE *log = std::fopen(argv[3], "w");
  if (!log) {
    std::perror(argv[3]);
    return 1;
  }
  BASS_Init(-1, 44100, 0, nullptr, nullptr);
  HSTREAM h = BASS_StreamCreateFile(false, argv[1], 0, 0, 0);
  BassProbe probe;
  if (!h || !bassProbe(&probe)) {
    std::fprintf(stderr, "cannot play %s\n", argv[1]);
    return 1;
  }
  std::fprintf(log, "# output %s buffer %d standin %d\n", probe.output.c_str(),
               probe.bufferFrames, probe.standIn ? 1 : 0);
  BASS_ChannelPlay(h, true);
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    long long t = nowNs();
    QWORD position = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    bassProbe(&probe);
    std::fprintf(log, "%lld %llu %llu %lld\n", t,
                 static_cast<unsigned long long>(position),
                 static_cast<unsigned long long>(probe.deliveredFrames),
                 static_cast<long long>(probe.latencyFrames));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  BASS_Free();
  return std::fclose(log) == 0 ? 0 : 1;
}
