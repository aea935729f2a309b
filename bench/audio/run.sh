#!/bin/sh
# All audio figures. Usage: run.sh build-dir   (a Release or RelWithDebInfo build)
set -eu
build=${1:?usage: run.sh build-dir}
here=$(dirname "$0")
"$build/bench/audio/audio_bench" --benchmark_min_time=0.5
"$build/bench/audio/audio_seek_bench" --benchmark_min_time=0.5
for hz in 60 250 1000; do
  echo "--- clock, polled at $hz Hz"
  "$build/bench/audio/audio_clock" 30 $hz
done
echo "--- resident memory"
"$here/memory.sh" "$build/bench/audio/audio_memory"
