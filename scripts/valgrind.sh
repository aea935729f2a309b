#!/bin/sh
# Valgrind memcheck of three end-to-end runs: the bundled show ended with
# Escape after three seconds, sprites still alive at shutdown, and failed
# reloads. Each must end normally with no invalid read or write and no byte
# definitely lost. Headless (SDL's dummy video and audio drivers).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-valgrind}

# A folder that is already configured is only built: its cache stays the caller's.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BENCH=OFF >/dev/null || exit 1
fi
cmake --build "$build" -j2 --target quavermoth qmtest >/dev/null || exit 1

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fixtures=$root/tests/fixtures

show() {
  cp "$root/demo/skript.lua" "$1/show.lua"
  ln -s "$root/demo/images" "$1/images"
  cat >"$1/skript.lua" <<'LUA'
local qmtest = require "qmtest"
dofile("show.lua")
local showFrame, started, pressed = onFrame, nil, false
function onFrame(r)
  showFrame(r)
  started = started or qmtest.ticks()
  if not pressed and qmtest.ticks() - started >= 3000 then
    pressed = true
    qmtest.escape()
  end
end
LUA
}

# The shared frame driver (a Renderer, the three callbacks, steps[n] run in
# frame n, then Escape) with each case's steps behind it.
driven() { # folder; the steps come on standard input
  cat "$root/tests/e2e/steps.lua" - >"$1/skript.lua"
}

alive_at_shutdown() {
  driven "$1" <<'LUA'
sprites = {}
for i = 1, 8 do
  local s = sprite(i % 2 == 0 and "wide.png" or "halves.png")
  s:setPosRotScaleAlpha(100 * i, 300, 15 * i, 1 + i / 4, i / 8)
  sprites[i] = s
end
sprites[9] = SLB.copy(sprites[1])
sprites[10] = S() -- never loaded
sprites[11] = SLB.copy(sprites[10])
for i = 1, 10 do
  steps[i] = function() for _, s in ipairs(sprites) do s:render() end end
end
LUA
}

failed_reload() {
  driven "$1" <<'LUA'
a = S()
b = sprite("wide.png")
steps = {
  function() a:load("wide.png") a:render() end,
  function() a:load("missing.png") a:render() end,   -- loaded, then empty
  function() a:load("truncated.png") a:render() end, -- empty stays empty
  function() a:load("wide.png") a:render() b:load("text.png") end,
  function() a:load("halves.png") a:render() b:load("truncated.png") end,
  function() a:unload() a:unload() a:load("missing.png") b:render() end,
}
LUA
}

failed=0
check() { # name, case function
  dir="$work/$1"
  mkdir -p "$dir"
  cp "$fixtures/short.mp3" "$dir/lowrider.mp3"
  cp "$fixtures/white_64x32.png" "$dir/wide.png"
  cp "$fixtures/halves_64x32.png" "$dir/halves.png"
  cp "$fixtures/truncated.png" "$dir/truncated.png"
  cp "$fixtures/not_an_image.png" "$dir/text.png"
  "$2" "$dir"
  start=$(date +%s)
  (cd "$dir" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    LUA_CPATH="$build/tests/e2e/?.so;;" \
    valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --suppressions="$root/tests/valgrind.supp" --log-file="$dir/valgrind.log" \
    "$build/quavermoth" >"$dir/out.txt" 2>"$dir/err.txt")
  status=$?
  seconds=$(($(date +%s) - start))
  errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$dir/valgrind.log")
  lost=$(sed -n 's/.*definitely lost: \([0-9,]*\) bytes.*/\1/p' "$dir/valgrind.log")
  echo "$1: exit status $status, ${errors:-?} errors, ${lost:-0} bytes definitely lost, ${seconds} s"
  if [ "$status" -ne 0 ] || [ "${errors:-1}" != 0 ]; then
    failed=1
    grep -E '^==[0-9]+== (Invalid|Conditional|Use of|Mismatched|[0-9,]+ bytes in)' "$dir/valgrind.log" | head -10
    head -c 2000 "$dir/err.txt"
  fi
}

check show show
check alive-at-shutdown alive_at_shutdown
check failed-reload failed_reload
exit $failed
