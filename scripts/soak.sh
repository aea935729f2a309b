#!/bin/sh
# Soak run, not part of CI: the bundled show with tests/soak/stress.lua for
# SOAK_SECONDS (default 600) headless, on the stand-in audio device (SDL finds
# no audio driver by that name), which plays at real time. Prints resident
# memory at the start, the middle and the end, and how far the music clock
# moved against wall time. Needs sox and lame for the long music file.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-soak}
seconds=${SOAK_SECONDS:-600}

# A folder that is already configured is only built: its cache stays the caller's.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j2 --target quavermoth qmtest >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A minute longer than the run: a kick on every beat, hats on the sixteenths.
music="$build/soak-$seconds.mp3"
if [ ! -f "$music" ]; then
  sox -n -r 44100 -c 2 "$work/kick.wav" synth 0.12 sine 160-45 fade q 0.002 0.12 0.1 gain -4 pad 0 0.48
  sox -n -r 44100 -c 2 "$work/hat.wav" synth 0.03 whitenoise gain -10 highpass 6000 \
    fade q 0.001 0.03 0.027 pad 0 0.12
  sox "$work/hat.wav" "$work/hat.wav" "$work/hat.wav" "$work/hat.wav" "$work/hats.wav"
  sox -m "$work/kick.wav" "$work/hats.wav" "$work/beat.wav"
  sox "$work/beat.wav" "$work/long.wav" repeat $(((seconds + 60) * 10 / 6))
  lame --quiet -b 96 "$work/long.wav" "$music.part"
  mv "$music.part" "$music"
  rm -f "$work"/*.wav
fi

cp "$root/demo/skript.lua" "$work/show.lua"
ln -s "$root/demo/images" "$work/images"
cp "$root/tests/soak/stress.lua" "$work/skript.lua"
cp "$music" "$work/lowrider.mp3"

echo "soak: ${seconds} s of the bundled show under stress"
(cd "$work" && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=soak-no-such-driver \
  LUA_CPATH="$build/tests/e2e/?.so;;" SOAK_SECONDS="$seconds" \
  "$build/quavermoth" >"$work/out.txt" 2>"$work/err.txt") &
pid=$!

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true; }
start="" middle="" end="" peak=0 elapsed=0
while kill -0 "$pid" 2>/dev/null; do
  sleep 5
  elapsed=$((elapsed + 5))
  now=$(rss)
  [ -n "$now" ] || continue
  [ "$now" -gt "$peak" ] && peak=$now
  [ -z "$start" ] && [ "$elapsed" -ge 15 ] && start=$now
  [ -z "$middle" ] && [ "$elapsed" -ge $((seconds / 2 + 10)) ] && middle=$now
  end=$now
  [ $((elapsed % 30)) -eq 0 ] && echo "  ${elapsed} s: ${now} kB resident"
done
status=0
wait "$pid" || status=$?

echo "resident memory: start ${start:-?} kB, middle ${middle:-?} kB, end ${end:-?} kB, peak ${peak} kB"
grep '^soak:' "$work/out.txt" || echo "no clock figures: the run ended early"
if [ -s "$work/err.txt" ]; then
  echo "standard error:"
  head -c 4000 "$work/err.txt"
fi
echo "exit status ${status}"
[ "$status" -eq 0 ] && [ ! -s "$work/err.txt" ]
