#!/bin/sh
# Capture figures, on the bundled show (demo/) at 1920x1080, 60 fps, to .mp4,
# over FROM..TO (default 0:20.000 to 0:30.000):
#   1. this build against an earlier capture (today's), runs alternating so
#      that a busy spell of the machine hits both: on every core, then on two
#      (taskset -c 0,1); the wall and CPU time of each run, the medians, and
#      how many times as fast this build is;
#   2. the scaling with 1, 2, 4 and 8 drawing workers (QM_CAPTURE_WORKERS);
#   3. whether the runs of each binary wrote bit-identical files;
#   4. how far this build's pictures are from today's (ffmpeg's psnr);
#   5. the floor (nothing encoded), the writer alone, and resident memory
#      through a 10-minute song (made with sox and lame).
# Usage:
#   bash bench/capture/run.sh [FROM TO]
#   BASE=rev          the earlier capture, built from that git revision into
#                     build-bench-base-REV (kept for the next run); default
#                     56489af, the last one that drew on one core
#   BASE_CAPTURE=path an earlier quavermoth-capture to use instead
#   ROUNDS=3          runs of each binary (and of each worker count)
#   SKIP_MEMORY=1     leaves out the 10-minute song
# BUILD_DIR picks this build's folder (default build-test); a folder that is
# already configured is only built. Figures from a busy machine say more
# about the others: the load is printed with every part.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build-test}
from=${1:-0:20.000}
to=${2:-0:30.000}
rounds=${ROUNDS:-3}
base=${BASE:-56489af}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target quavermoth-capture capture_floor writer_bench \
  >/dev/null
new=$build/quavermoth-capture

old=${BASE_CAPTURE:-}
if [ -z "$old" ]; then
  old_build=$root/build-bench-base-$base
  if [ ! -x "$old_build/quavermoth-capture" ]; then
    echo "building the capture of $base in $old_build"
    rm -rf "$old_build"
    mkdir -p "$old_build/src"
    git -C "$root" archive "$base" | tar -x -C "$old_build/src"
    cmake -S "$old_build/src" -B "$old_build/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQM_TESTS=OFF -DQM_BENCH=OFF >/dev/null
    cmake --build "$old_build/build" -j"$(nproc)" --target quavermoth-capture >/dev/null
    cp "$old_build/build/quavermoth-capture" "$old_build/"
    rm -rf "$old_build/src" "$old_build/build"
  fi
  old=$old_build/quavermoth-capture
fi

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One capture: name, binary, then what goes before it (env, taskset).
# Appends "wall user+system" to $tmp/NAME.times and keeps its file.
capture() {
  name=$1 binary=$2
  shift 2
  n=$(($(cat "$tmp/$name.count" 2>/dev/null || echo 0) + 1))
  echo $n >"$tmp/$name.count"
  /usr/bin/time -f "%e %U %S" -o "$tmp/time" "$@" "$binary" "$root/demo" \
    -o "$tmp/$name-$n.mp4" --from "$from" --to "$to" >/dev/null 2>"$tmp/err" || {
    cat "$tmp/err" >&2
    exit 1
  }
  frames=$(sed -n 's/.*(\([0-9]*\) frames at.*/\1/p' "$tmp/err")
  awk -v f="$frames" -v name="$name" -v n=$n -v out="$tmp/$name.times" '{
    cpu = $2 + $3
    printf "  %-10s run %d: %6.2f s wall (%5.1f frames a second), %6.2f s CPU\n",
      name, n, $1, f / $1, cpu
    print $1, cpu >>out }' "$tmp/time"
}

# Median wall and CPU time of a name's runs.
summary() {
  wall=$(cut -d' ' -f1 "$tmp/$1.times" | median)
  cpu=$(cut -d' ' -f2 "$tmp/$1.times" | median)
  echo "$wall $cpu"
}

identical() { # name: are all its files the first one's?
  first=$tmp/$1-1.mp4 files=0
  for f in "$tmp/$1"-*.mp4; do
    cmp -s "$first" "$f" || { echo "no ($(basename "$f") differs)"; return; }
    files=$((files + 1))
  done
  echo "yes ($files files, $(stat -c %s "$first") bytes)"
}

echo "--- the bundled show, 1920x1080, 60 fps, .mp4, $from to $to"
echo "this build: $new"
echo "today's:    $old"
for cores in all 2; do
  wrap=""
  [ "$cores" = 2 ] && wrap="taskset -c 0,1"
  echo "--- on $cores cores, $rounds rounds alternating; $(uptime | sed 's/.*load/load/')"
  r=0
  while [ $r -lt "$rounds" ]; do
    # shellcheck disable=SC2086
    capture "old-$cores" "$old" $wrap
    # shellcheck disable=SC2086
    capture "new-$cores" "$new" $wrap
    r=$((r + 1))
  done
  echo "$(summary "old-$cores") $(summary "new-$cores")" | awk '{
    printf "  median: today'"'"'s %.2f s wall (%.2f s CPU), this build %.2f s wall (%.2f s CPU): %.2fx as fast\n",
      $1, $2, $3, $4, $1 / $3 }'
done
echo "  files bit-identical, today's runs: $(identical old-all), this build's: $(identical new-all)"
echo "  on two cores, this build's: $(identical new-2)"

echo "--- drawing workers (QM_CAPTURE_WORKERS), on every core; $(uptime | sed 's/.*load/load/')"
r=0
while [ $r -lt "$rounds" ]; do
  for w in 1 2 4 8; do
    capture "workers-$w" "$new" env QM_CAPTURE_WORKERS=$w
  done
  r=$((r + 1))
done
for w in 1 2 4 8; do
  echo "$w $(summary "workers-1") $(summary "workers-$w")" | awk '{
    printf "  %d workers: %.2f s wall, %.2f s CPU, %.2fx the speed with 1\n", $1, $4, $5, $2 / $4 }'
done
differs=$(for w in 2 4 8; do
  cmp -s "$tmp/workers-1-1.mp4" "$tmp/workers-$w-1.mp4" || echo "no ($w workers differ from 1)"
done | head -n 1)
echo "  files bit-identical across the worker counts: ${differs:-yes}"

echo "--- the picture against today's: PNG frames of 0:40.000 to 0:41.000"
"$old" "$root/demo" -o "$tmp/old-frames/" --from 0:40.000 --to 0:41.000 >/dev/null 2>&1
"$new" "$root/demo" -o "$tmp/new-frames/" --from 0:40.000 --to 0:41.000 >/dev/null 2>&1
ffmpeg -hide_banner -i "$tmp/old-frames/%06d.png" -i "$tmp/new-frames/%06d.png" \
  -lavfi "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
  sed -n 's/.*average:\([0-9.inf]*\).*/\1/p' |
  awk '{ if ($1 == "inf") print "  identical";
         else printf "  PSNR %.2f dB, RMSE %.4f (of full scale)\n", $1, exp(-$1 / 20 * log(10)) }'

echo "--- the floor, nothing encoded; $(uptime | sed 's/.*load/load/')"
/usr/bin/time -f "  cpu: user %U s, system %S s, wall %e s" -o "$tmp/time" \
  "$build/bench/capture/capture_floor" "$root/demo" -o "$tmp/floor.mp4" --from "$from" \
  --to "$to" >/dev/null 2>"$tmp/err"
echo "  $(tail -n 1 "$tmp/err")"
cat "$tmp/time"

echo "--- the writer alone"
"$build/bench/capture/writer_bench"

[ -n "${SKIP_MEMORY:-}" ] && exit 0
echo "--- resident memory through a 10-minute song (4 fps, 1920x1080 drawing)"
mkdir "$tmp/long"
cp "$root/demo/skript.lua" "$tmp/long/"
cp -r "$root/demo/images" "$tmp/long/"
sox -n -r 44100 -c 2 "$tmp/long.wav" synth 600 sine 55 sine 220 vol 0.5
lame --quiet -b 96 "$tmp/long.wav" "$tmp/long/lowrider.mp3"
rm "$tmp/long.wav"
"$new" "$tmp/long" -o "$tmp/long.mp4" --fps 4 >/dev/null 2>"$tmp/err" &
pid=$!
seconds=0
while kill -0 $pid 2>/dev/null; do
  awk -v s=$seconds '/VmRSS/ {print s " s: " $2 " kB"}' "/proc/$pid/status" 2>/dev/null || true
  sleep 15
  seconds=$((seconds + 15))
done
wait $pid
tail -n 1 "$tmp/err"
