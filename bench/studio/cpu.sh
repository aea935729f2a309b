#!/bin/sh
# The processor the studio takes on a show that draws next to nothing
# (bench/studio/light.lua) and on the bundled show, paced as it runs by default
# and with --no-vsync: the studio's own CPU time over the wall time of a run
# of SECONDS of music (default 10), ROUNDS times (default 3), the two kinds
# of run taking turns; the median of each and its frames a second.
# Usage: BUILD_DIR=build-folder bench/studio/cpu.sh (default build-test);
# STUDIO=path measures another build of quavermoth-studio, and MODES="paced"
# leaves out --no-vsync (for a build that does not know it).
# Runs under Xvfb when xvfb-run is there, else on SDL's default video driver.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build-test}" && pwd)
studio=${STUDIO:-$build/quavermoth-studio}
seconds=${SECONDS_OF_MUSIC:-10}
rounds=${ROUNDS:-3}
modes=${MODES:-paced unpaced}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/demo" "$work/show"
quit="local qmtest = require 'qmtest'
local show = onFrame
function onFrame(r) show(r) if r:time() >= $seconds * 1000 then qmtest.escape() end end"

run() { # mode label
  cd "$work/show"
  flag=""
  [ "$1" = unpaced ] && flag=--no-vsync
  set -- env SDL_AUDIODRIVER=dummy LUA_CPATH="$build/tests/e2e/?.so;;" \
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$studio" $flag
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@" > "$work/out" 2> /dev/null
  else
    "$@" > "$work/out" 2> /dev/null
  fi
  awk '{ printf "%.0f\n", ($2 + $3) * 100 / $1 }' "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for show in light bundled; do
  if [ "$show" = light ]; then cp "$root/bench/studio/light.lua" "$work/show/skript.lua"
  else cp "$root/demo/skript.lua" "$work/show/skript.lua"; fi
  printf '%s\n' "$quit" >> "$work/show/skript.lua"
  for mode in $modes; do : > "$work/$mode.cpu"; : > "$work/$mode.fps"; done
  i=0
  while [ "$i" -lt "$rounds" ]; do
    for mode in $modes; do
      run "$mode" >> "$work/$mode.cpu"
      grep "^FPS: " "$work/out" | sed 's/FPS: //' | tail -n +3 >> "$work/$mode.fps"
    done
    i=$((i + 1))
  done
  for mode in $modes; do
    printf '%s show, %s: %s %% CPU, %s FPS (medians of %s runs of %s s of music)\n' \
      "$show" "$mode" "$(median < "$work/$mode.cpu")" "$(median < "$work/$mode.fps")" \
      "$rounds" "$seconds"
  done
done
