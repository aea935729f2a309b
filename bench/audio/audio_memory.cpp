/* Resident memory while a whole song goes through the library: SDL's disk
   driver writing to /dev/null without delay takes the frames as fast as they
   are decoded, so an hour of music passes in seconds.

   audio_memory song.mp3  ->  "frames <n> seconds <s> peak_kb <k> ..." */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "audio/bass.h"
#include "audio/bass_probe.h"

static long statusKb(const char *field) {
  FILE *f = std::fopen("/proc/self/status", "r");
  if (!f)
    return -1;
  char line[256];
  long kb = -1;
  size_t len = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, len) == 0)
      kb = std::atol(line + len);
  std::fclose(f);
  return kb;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: audio_memory song.mp3\n");
    return 2;
  }
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  BASS_Init(-1, 44100, 0, nullptr, nullptr);
  HSTREAM h = BASS_StreamCreateFile(false, argv[1], 0, 0, 0);
  if (!h) {
    std::fprintf(stderr, "cannot play %s\n", argv[1]);
    return 1;
  }
  long startKb = statusKb("VmRSS:");
  auto start = std::chrono::steady_clock::now();
  BASS_ChannelPlay(h, true);
  float fft[256];
  BassProbe probe;
  while (bassProbe(&probe) && !probe.ended) {
    /* What a frame loop would ask, so every part stays in use. */
    BASS_ChannelGetData(h, fft, BASS_DATA_FFT512);
    BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("frames %llu music_s %.1f wall_s %.1f rss_after_open_kb %ld peak_kb %ld "
              "rss_end_kb %ld\n",
              static_cast<unsigned long long>(probe.deliveredFrames),
              probe.deliveredFrames / 44100.0, seconds, startKb, statusKb("VmHWM:"),
              statusKb("VmRSS:"));
  BASS_Free();
  return 0;
}
