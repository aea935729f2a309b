/* Copies a raw 16-bit stereo recording from standard input to a file and
   logs when each piece arrived, so that every recorded frame can be given
   the monotonic time at which the sound server handed it over.

   parecord --raw ... | pulse_stamp RAW LOG
   LOG lines: "<monotonic ns> <frames received so far>". */
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pulse_stamp RAW LOG\n");
    return 2;
  }
  FILE *raw = std::fopen(argv[1], "wb");
  FILE *log = std::fopen(argv[2], "w");
  if (!raw || !log) {
    std::perror("pulse_stamp");
    return 1;
  }
  char buffer[4096];
  unsigned long long bytes = 0;
  ssize_t n;
  while ((n = read(0, buffer, sizeof buffer)) > 0) {
    long long t = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
    std::fwrite(buffer, 1, static_cast<size_t>(n), raw);
    bytes += static_cast<unsigned long long>(n);
    std::fprintf(log, "%lld %llu\n", t, bytes / 4);
  }
  return std::fclose(raw) == 0 && std::fclose(log) == 0 ? 0 : 1;
}
