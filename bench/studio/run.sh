#!/bin/sh
# Reload and seek latency of the studio on the bundled show, with the sound
# recorded by SDL's disk driver and checked for dropouts against the
# decoder's own output; then the same latencies on a show that draws next to
# nothing (bench/studio/light.lua), which are the studio's own share, and the
# frames a second of each; and the reload latency of that show over a 16-bit
# 1920 x 1080 background PNG that stays the same between saves
# (bench/studio/background.lua). Usage: BUILD_DIR=build-folder
# bench/studio/run.sh (default build-test); STUDIO=path measures another
# build of quavermoth-studio, FLAGS=--no-vsync measures it unpaced (paced, a
# frame waits for the display, which latencies include). Needs python3,
# mpg123 and the build's test module.
# Runs under Xvfb when xvfb-run is there, else on SDL's default video driver.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build-test}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/demo" "$work/show"
studio=${STUDIO:-$build/quavermoth-studio}
flags=${FLAGS:-}
# Made first, so that it is long settled when the studio reads it.
python3 "$root/bench/studio/background.py" "$work/show/images/background16.png"
cat "$root/bench/studio/driver.lua" >> "$work/show/skript.lua"
mpg123 -q -s "$root/demo/lowrider.mp3" > "$work/reference.raw"

run() { # mode show-script
  mode=$1
  cd "$work/show"
  cp "$2" skript.lua
  cat "$root/bench/studio/driver.lua" >> skript.lua
  # shellcheck disable=SC2086
  set -- env BENCH_MODE="$1" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$1.raw" \
    LUA_CPATH="$build/tests/e2e/?.so;;" "$studio" $flags
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@" > "$work/$mode.out" 2> "$work/$mode.err"
  else
    "$@" > "$work/$mode.out" 2> "$work/$mode.err"
  fi
}

median() { # label
  grep "^$1 " | sed 's/.*: \([0-9.]*\) ms/\1/' | sort -n |
    awk -v label="$1" '{ v[NR] = $1 } END {
      printf "%s: median %.1f ms, min %.1f, max %.1f over %d\n", label,
        (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2, v[1], v[NR], NR }'
}

fps() { # label
  grep "^FPS: " | sed 's/FPS: //' | sort -n |
    awk -v label="$1" '{ v[NR] = $1 } END { printf "%s: median %d FPS\n", label, v[int((NR + 1) / 2)] }'
}

for mode in reload seek; do
  run "$mode" "$root/demo/skript.lua"
  median "$mode" < "$work/$mode.out"
  fps "$mode, bundled show" < "$work/$mode.out"
  grep -v "^CRITICAL: " "$work/$mode.err" || true # SDL says it writes to a file
done
cp "$work/reload.raw" "$work/reload.kept"
cp "$work/seek.raw" "$work/seek.kept"
for mode in reload seek; do
  run "$mode" "$root/bench/studio/light.lua"
  sed "s/^$mode /light $mode /" "$work/$mode.out" | median "light $mode"
  fps "$mode, light show" < "$work/$mode.out"
  grep -v "^CRITICAL: " "$work/$mode.err" || true
done
run reload "$root/bench/studio/background.lua"
sed "s/^reload /background reload /" "$work/reload.out" | median "background reload"
fps "reload, background show" < "$work/reload.out"
grep -v "^CRITICAL: " "$work/reload.err" || true
mv "$work/reload.kept" "$work/reload.raw"
mv "$work/seek.kept" "$work/seek.raw"

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
ref = open(work + "/reference.raw", "rb").read()
def lead(b):
    return len(b) - len(b.lstrip(b"\0")) & ~3
for mode in ("reload", "seek"):
    rec = open("%s/%s.raw" % (work, mode), "rb").read()
    start = lead(rec) - lead(ref)
    heard = rec[start:]
    if mode == "reload":
        n = min(len(heard), len(ref))
        same = heard[:n] == ref[:n]
        print("reload: %.1f s recorded, %s" % (n / 176400.0,
              "every sample the song's own, in order: no dropout" if same else "DIFFERS from the song"))
    else:
        gap = heard.find(b"\0" * 1764)  # 10 ms of silence
        print("seek: %.1f s recorded, %s" % (len(heard) / 176400.0,
              "no silent gap of 10 ms or more" if gap < 0 else "SILENT GAP at %.3f s" % (gap / 176400.0)))
PY
