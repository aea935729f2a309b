#!/bin/sh
# What a megabyte error line and ten thousand warnings cost the studio: the
# light show (bench/studio/light.lua) as it is ("plain"); loading 20 images
# that do not exist and then saved with a top level that fails with a short
# error ("some", an overlay as full as the studio draws one); and loading
# 10 000 (one with a 100 KB name) and saved with a 1 MB error line ("huge").
# The last good state goes on under the failed save. Each kind runs for
# SECONDS_OF_MUSIC (default 10) after the save, ROUNDS times (default 3),
# the kinds taking turns: the median frames a second after the save, and
# the median of the studio's peak memory.
# Usage: BUILD_DIR=build-folder bench/studio/overlay.sh (default build-test);
# FLAGS="" runs the studio paced as it runs by default (FLAGS=--no-vsync, as
# fast as it can, is the default); STUDIO=path measures another build.
# Runs under Xvfb when xvfb-run is there, else on SDL's default video driver.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build-test}" && pwd)
studio=${STUDIO:-$build/quavermoth-studio}
flags=${FLAGS---no-vsync}
seconds=${SECONDS_OF_MUSIC:-10}
rounds=${ROUNDS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/demo" "$work/show"

# Appended to the light show: after 2 s of music the script saves the broken
# one over itself, then says when to measure from (4 s) and quits SECONDS on.
driver() { # images-that-do-not-exist error-expression
  cat <<LUA
local qmtest = require "qmtest"
local missing = SLB.demo.Sprite()
if $1 > 0 then missing:load(("n"):rep(100000) .. ".png") end
for i = 2, $1 do missing:load("missing/" .. i .. ".png") end
local show, saved, said = onFrame, false, false
function onFrame(r)
  show(r)
  local t = r:time()
  if $1 > 0 and not saved and t >= 2000 then
    saved = true
    local out = io.open("skript.lua.saving", "w")
    out:write("error($2)\n")
    out:close()
    os.rename("skript.lua.saving", "skript.lua")
  end
  if not said and t >= 4000 then said = true print("measuring") qmtest.flush() end
  if t >= 4000 + $seconds * 1000 then qmtest.escape() end
end
LUA
}

run() { # kind images-that-do-not-exist error-expression
  kind=$1
  cd "$work/show"
  cp "$root/bench/studio/light.lua" skript.lua
  driver "$2" "$3" >> skript.lua
  # shellcheck disable=SC2086
  set -- env SDL_AUDIODRIVER=dummy LUA_CPATH="$build/tests/e2e/?.so;;" \
    /usr/bin/time -f "%M" -o "$work/memory" "$studio" $flags
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@" > "$work/out" 2> /dev/null
  else
    "$@" > "$work/out" 2> /dev/null
  fi
  sed -n '/^measuring$/,$p' "$work/out" | grep "^FPS: " | sed 's/FPS: //' | tail -n +2 \
    >> "$work/$kind.fps"
  awk '{ print $1 / 1024 }' "$work/memory" >> "$work/$kind.memory"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

kinds="plain some huge"
for kind in $kinds; do : > "$work/$kind.fps"; : > "$work/$kind.memory"; done
i=0
while [ "$i" -lt "$rounds" ]; do
  run plain 0 "''"
  run some 20 "'x'"
  run huge 10000 "('x'):rep(2^20)"
  i=$((i + 1))
done
for kind in $kinds; do
  printf '%s: %s FPS, peak memory %.0f MB (medians of %s runs, studio %s)\n' "$kind" \
    "$(median < "$work/$kind.fps")" "$(median < "$work/$kind.memory")" "$rounds" \
    "${flags:-paced}"
done
