#!/bin/sh
# Installs what is needed, then builds and runs every test twice: a normal
# build (whose player valgrind also checks on a few runs), and one with
# AddressSanitizer and UndefinedBehaviorSanitizer. The audio tests (those on
# private sound servers included) and the video writer's (it encodes on a
# thread of its own) also run under ThreadSanitizer. After each pass, the
# skipped tests with their reasons.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh" --tests

build() { # dir, cmake options... [-- targets...]
  dir=$1; shift
  options=""
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options="$options $1"; shift; done
  [ $# -gt 0 ] && shift
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$root/$dir" $options >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$root/$dir" -j"$jobs" --target "$@"
  else
    cmake --build "$root/$dir" -j"$jobs"
  fi
}

run_tests() { # dir, ctest options...
  status=0
  (cd "$root/$1" && shift && ctest --output-on-failure -j"$jobs" "$@") || status=$?
  sh "$root/scripts/skip-reasons.sh" "$root/$1"
  return $status
}

echo "== normal build"
build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests build-test
echo "== valgrind memcheck of end-to-end runs"
BUILD_DIR="$root/build-test" sh "$root/scripts/valgrind.sh"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BENCH=OFF
(
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  run_tests build-asan -E _NOT_BUILT
)

echo "== ThreadSanitizer build (audio, video writer)"
build build-tsan -DCMAKE_BUILD_TYPE=Debug -DQM_TSAN=ON -DQM_BENCH=OFF \
  -- audio_unit_tests audio_stream_tests audio_server_tests video_tests
(
  export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=1"
  run_tests build-tsan -E _NOT_BUILT
)
