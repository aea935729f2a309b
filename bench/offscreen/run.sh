#!/bin/sh
# The player with no display, on SDL's offscreen driver asked for by name
# (GL on llvmpipe): the bundled show for `seconds` (default 20), its resident
# memory and frame-rate line once a second. Usage: BUILD_DIR=build-folder
# run.sh [seconds]  (default build-test)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build-test}" && pwd)
seconds=${1:-20}
out=$(mktemp)
cd "$root/demo"
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  "$build/quavermoth" >"$out" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
uptime
second=0
while [ "$second" -lt "$seconds" ]; do
  sleep 1
  second=$((second + 1))
  kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  echo "${second} s: $((kb / 1024)) MB resident, $(grep '^FPS: ' "$out" | tail -n 1)"
done
