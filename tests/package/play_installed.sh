#!/bin/sh
# Inside Xvfb, from the installed show's folder: starts the player, waits for
# its first frame-rate line, types Escape into its window with xdotool (as a
# user would), and checks that it ended cleanly with the show's output.
# Usage: play_installed.sh PLAYER WORK_DIR
set -eu
player=$1
work=$2
fail() { echo "package test: $*" >&2; exit 1; }

# No sound device here: the dummy driver spares the ALSA probe. In a
# sanitizer build the leak check stays off for this one run: the X11 and GL
# libraries SDL loads leave blocks of their own behind, and the end-to-end
# tests check the player's leaks without them.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy \
  "$player" >"$work/out" 2>"$work/err" &
pid=$!

waited=0 # tenths of a second
until grep -q '^FPS: [0-9]*$' "$work/out"; do
  kill -0 "$pid" 2>/dev/null || fail "the player ended before a frame-rate line"
  [ $waited -lt 600 ] || { kill "$pid"; fail "no frame-rate line within 60 s"; }
  sleep 0.1
  waited=$((waited + 1))
done

window=$(xdotool search --sync --name '^Quavermoth$' | head -n 1)
xdotool windowfocus --sync "$window" key Escape

waited=0
while kill -0 "$pid" 2>/dev/null; do
  [ $waited -lt 300 ] || { kill "$pid"; fail "Escape did not end the player within 30 s"; }
  sleep 0.1
  waited=$((waited + 1))
done
status=0
wait "$pid" || status=$?

# The show's own lines: its greeting at the top level, "bar n" every four beats.
sed -E '/^FPS: [0-9]+$/d; /^bar [0-9]+$/d' "$work/out" >"$work/out.lines"
printf '%s\n' "GO!created renderer" \
  "Quavermoth: demo::Sprites loaded, dancing at 100 beats a minute" \
  "destroyed renderer" >"$work/out.expected"
cmp -s "$work/out.lines" "$work/out.expected" || {
  cat "$work/out" >&2
  fail "unexpected standard output"
}
[ ! -s "$work/err" ] || { cat "$work/err" >&2; fail "unexpected standard error"; }
[ "$status" -eq 0 ] || fail "exit status $status"
echo "the installed player played the installed show and ended on Escape"
