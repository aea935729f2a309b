#!/bin/sh
# Capture figures. Usage: BUILD_DIR=build-folder run.sh [span]  (default build-test)
#   the bundled show (demo/) at 1920x1080 and 60 fps over `span` (default
#   0:20.000): with encoding (.mp4) and without (the floor), the speed as a
#   multiple of real time, the file's size; then the writer alone; then
#   resident memory through a 10-minute song (made with sox and lame).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build-test}" && pwd)
span=${1:-0:20.000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
uptime

echo "--- bundled show, 1920x1080, 60 fps, 0:00 to $span"
for run in "capture_floor:$build/bench/capture/capture_floor" \
           "quavermoth-capture:$build/quavermoth-capture"; do
  name=${run%%:*}
  # CPU time too: on a shared machine the speeds say more about the others.
  /usr/bin/time -f "cpu: user %U s, system %S s, wall %e s" -o "$tmp/time" \
    "${run#*:}" "$root/demo" -o "$tmp/show.mp4" --to "$span" >/dev/null 2>"$tmp/err"
  echo "$name: $(tail -n 1 "$tmp/err")"
  echo "  $(cat "$tmp/time")"
done
ls -l "$tmp/show.mp4" | awk '{print "file size: " $5 " bytes"}'

echo "--- the writer alone"
"$build/bench/capture/writer_bench"

echo "--- resident memory through a 10-minute song (4 fps, 1920x1080 drawing)"
mkdir "$tmp/long"
cp "$root/demo/skript.lua" "$tmp/long/"
cp -r "$root/demo/images" "$tmp/long/"
sox -n -r 44100 -c 2 "$tmp/long.wav" synth 600 sine 55 sine 220 vol 0.5
lame --quiet -b 96 "$tmp/long.wav" "$tmp/long/lowrider.mp3"
rm "$tmp/long.wav"
"$build/quavermoth-capture" "$tmp/long" -o "$tmp/long.mp4" --fps 4 >/dev/null 2>"$tmp/err" &
pid=$!
seconds=0
while kill -0 $pid 2>/dev/null; do
  awk -v s=$seconds '/VmRSS/ {print s " s: " $2 " kB"}' "/proc/$pid/status" 2>/dev/null || true
  sleep 15
  seconds=$((seconds + 15))
done
wait $pid
tail -n 1 "$tmp/err"
