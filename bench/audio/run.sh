#!/bin/sh
# All audio figures. Usage: BUILD_DIR=build-folder run.sh  (a Release or
# RelWithDebInfo build; default build-test, which scripts/test.sh leaves)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../../build-test}
[ -x "$build/bench/audio/audio_bench" ] || {
  echo "no benchmarks in $build: build it first, or set BUILD_DIR" >&2
  exit 1
}
"$build/bench/audio/audio_bench" --benchmark_min_time=0.5
"$build/bench/audio/audio_seek_bench" --benchmark_min_time=0.5
for hz in 60 250 1000; do
  echo "--- clock, polled at $hz Hz"
  "$build/bench/audio/audio_clock" 30 $hz
done
echo "--- resident memory"
"$here/memory.sh" "$build/bench/audio/audio_memory"
