#!/bin/sh
# Builds the libFuzzer targets of tests/fuzz with clang in a folder of their
# own and runs each for FUZZ_SECONDS (default 120) on a corpus seeded from the
# test fixtures. Not part of CI. Arguments name the targets to run (default:
# all four). A crash leaves its input as <build>/crash-<target>-*; replay it
# with: <build>/<target> <file>. Inputs that found faults are kept in
# tests/fuzz/regressions and seed the corpora, except those of faults still
# open (named open-*), which would stop every run at its first input.
# FUZZ_FLAGS adds libFuzzer options, e.g. "-fork=1 -ignore_crashes=1" to go
# on past a fault that is already known.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-120}

# A folder that is already configured is only built: its cache stays the caller's.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build "$build" -j2 --target fuzz_decode_stream fuzz_mp3_stream fuzz_sprite_load \
  fuzz_binding >/dev/null || exit 1

# Corpora grow across runs; the fixtures seed them.
corpus=$build/corpus
mkdir -p "$corpus/mp3" "$corpus/image" "$corpus/binding"
cp "$root"/tests/fixtures/*.mp3 "$corpus/mp3/"
cp "$root"/tests/fixtures/*.png "$root"/demo/images/dot.png "$root"/demo/images/spark.png "$corpus/image/"
cp "$root"/tests/fuzz/regressions/binding-* "$corpus/binding/" 2>/dev/null
cp "$root"/tests/fuzz/regressions/mp3-* "$corpus/mp3/" 2>/dev/null
for n in 1 2 3 4 5 6 7 8; do
  [ -f "$corpus/binding/seed$n" ] || head -c $((n * 24)) /dev/urandom >"$corpus/binding/seed$n"
done

# Images that claim huge sizes fail to allocate instead of ending the run.
export ASAN_OPTIONS="allocator_may_return_null=1:max_allocation_size_mb=512:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=dummy
# Every input is written to a file: on a disk, that added half again to the
# decode target's CPU time; in memory, next to nothing.
if [ -z "${TMPDIR:-}" ]; then
  TMPDIR=/tmp
  [ -d /dev/shm ] && [ -w /dev/shm ] && TMPDIR=/dev/shm
fi
export TMPDIR

failed=0
fuzz() { # target, corpus, max input length[, AddressSanitizer options]
  log="$build/$1.log"
  # shellcheck disable=SC2086 # FUZZ_FLAGS is a list of options
  ASAN_OPTIONS="$ASAN_OPTIONS${4:+:$4}" "$build/$1" -max_total_time="$seconds" -max_len="$3" \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -keep_seed=1 -print_final_stats=1 \
    -artifact_prefix="$build/crash-$1-" ${FUZZ_FLAGS:-} "$corpus/$2" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [ -z "$runs" ]; then # forked: only the status lines count them
    runs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' "$log" | tail -1)
    [ -n "$runs" ] && rate=$((runs / seconds))
  fi
  if [ "$status" -eq 0 ]; then
    echo "$1: ${runs:-?} executions (${rate:-?} a second), no crash"
  else
    failed=1
    echo "$1: FAILED after ${runs:-?} executions (status $status); see $log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|.*check failed)' "$log" | head -5
  fi
}
targets=${*:-fuzz_decode_stream fuzz_mp3_stream fuzz_sprite_load fuzz_binding}
for target in $targets; do
  case $target in
  # An input's decoders allocate about 0.3 MB: a quarantine of 16 MB still
  # catches a use after free within it and dozens of inputs on, and memory is
  # reused instead of the kernel zeroing fresh pages for every decoder.
  fuzz_decode_stream) fuzz fuzz_decode_stream mp3 65536 quarantine_size_mb=16 ;;
  fuzz_mp3_stream) fuzz fuzz_mp3_stream mp3 65536 ;;
  fuzz_sprite_load) fuzz fuzz_sprite_load image 65536 ;;
  fuzz_binding) fuzz fuzz_binding binding 4096 ;;
  *) echo "no fuzz target $target"; failed=1 ;;
  esac
done
exit $failed
