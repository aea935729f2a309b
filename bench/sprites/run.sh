#!/bin/sh
# Frame rate of N rotated, faded sprites a frame: the player against LOVE 11
# and against a plain C SDL program (the floor), on the same X display in the
# same run. Prints a table of median FPS and the ratios that matter:
#   copies / LOVE one image   N sprites copied from one, against one Image
#                             drawn N times (each side as its guide says)
#   loads / LOVE N images     N sprites that each load the file, against N
#                             newImage calls
#   copies / floor            against C drawing one texture N times
#
#   bash bench/sprites/run.sh            (starts Xvfb :99 when DISPLAY is unset)
#   SECONDS_PER_RUN=8 COUNTS="100 1000 10000" REPEATS=2 bash bench/sprites/run.sh
# BUILD_DIR picks the build folder (default build-bench, made when missing).
# With REPEATS, each cell is the median over all its runs, which alternate
# between the player and LOVE so that a busy spell of the machine hits both.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
seconds=${SECONDS_PER_RUN:-8}
counts=${COUNTS:-"100 1000 10000"}
repeats=${REPEATS:-1}
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

command -v love >/dev/null || { echo "needs LOVE 11: apt-get install -y love" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :99 -screen 0 1920x1080x24 >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:99
  sleep 1
fi

# A folder that is already configured is only built: its cache stays the caller's.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target quavermoth sprite_floor >/dev/null
music="$root/demo/lowrider.mp3"
[ -f "$music" ] || music="$root/tests/fixtures/short.mp3"

# The "FPS: n" values of one run, leaving out the first two (start-up).
rates() {
  grep '^FPS: ' | sed 's/^FPS: //' | tail -n +3
}
median_of() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'
}

player() { # n mode
  dir="$work/qm-$1-$2"
  mkdir -p "$dir"
  cp "$root/demo/images/dot.png" "$dir/sprite.png"
  cp "$music" "$dir/lowrider.mp3"
  { echo "N = $1"; echo "MODE = \"$2\""; echo "SECONDS = $seconds"; cat "$here/show.lua"; } \
    >"$dir/skript.lua"
  (cd "$dir" && "$build/quavermoth" 2>/dev/null) | sed 's/^GO!//' | rates
}

lovely() { # n mode
  dir="$work/love-$1-$2"
  mkdir -p "$dir"
  cp "$here/love/main.lua" "$here/love/conf.lua" "$dir/"
  cp "$root/demo/images/dot.png" "$dir/sprite.png"
  printf 'N = %s\nMODE = "%s"\nSECONDS = %s\n' "$1" "$2" "$seconds" >"$dir/params.lua"
  love "$dir" 2>/dev/null | rates
}

floor() { # n
  "$build/bench/sprites/sprite_floor" "$1" "$seconds" "$root/demo/images/dot.png" 2>/dev/null | rates
}

# Medians of "player LOVE floor" for one N: the player in `mode`, LOVE in
# `lovemode` ("-": not run), the floor when `withfloor` is "yes"; they
# alternate run by run. A side not run gives "-".
cell() { # n mode lovemode withfloor
  : >"$work/qm.fps"
  : >"$work/love.fps"
  : >"$work/floor.fps"
  i=0
  while [ "$i" -lt "$repeats" ]; do
    player "$1" "$2" >>"$work/qm.fps"
    [ "$3" = "-" ] || lovely "$1" "$3" >>"$work/love.fps"
    [ "$4" = "yes" ] && floor "$1" >>"$work/floor.fps"
    i=$((i + 1))
  done
  echo "$(median_of <"$work/qm.fps") $(median_of <"$work/love.fps") $(median_of <"$work/floor.fps")"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.2f", a / b; else print "-" }'; }

printf '%-7s %-7s %-7s %-7s %-7s %-7s %-7s %-15s %-15s %-13s\n' N one loads copies \
  "LOVE 1" "LOVE N" floor "copies/LOVE 1" "loads/LOVE N" "copies/floor"
for n in $counts; do
  set -- $(cell "$n" copies one yes)
  copies=$1 love_one=$2 floor_fps=$3
  set -- $(cell "$n" many many no)
  loads=$1 love_many=$2
  set -- $(cell "$n" one - no)
  one=$1
  printf '%-7s %-7s %-7s %-7s %-7s %-7s %-7s %-15s %-15s %-13s\n' "$n" "$one" "$loads" \
    "$copies" "$love_one" "$love_many" "$floor_fps" "$(ratio "$copies" "$love_one")" \
    "$(ratio "$loads" "$love_many")" "$(ratio "$copies" "$floor_fps")"
done
echo "(median frames per second over $repeats run(s) of ${seconds}s each, 1920x1080 window, display $DISPLAY)"
