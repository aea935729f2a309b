/* What the fuzz targets share: inputs handed to file-based loaders, a
   headless drawing target, and a check that stops the run where it fails. */
#ifndef QM_TESTS_FUZZ_FUZZ_UTIL_H
#define QM_TESTS_FUZZ_FUZZ_UTIL_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

/* Writes the bytes to a file of its own (one per process, reused) whose
   name ends in `suffix`, and returns its path. */
std::string inputFile(const uint8_t *data, size_t size, const char *suffix);

/* SDL video on the dummy driver with a software renderer of width x height,
   stored in the shared sdlWindow and sdlRenderer. Once per process. */
void openDrawingTarget(int width, int height);

/* Standard output to /dev/null: the objects under test write console lines. */
void silenceStdout();

/* A broken property is a crash, so that the fuzzer keeps the input. */
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition))                                                                    \
      fuzz::fail(#condition, __FILE__, __LINE__);                                        \
  } while (0)

[[noreturn]] void fail(const char *what, const char *file, int line);

} // namespace fuzz

#endif
