#!/bin/sh
# Installs what building and running need, builds the programs, and starts
# the bundled show in the player. With no display to show it on (neither
# DISPLAY nor WAYLAND_DISPLAY set: a server, a container, SSH), it renders
# the show's start to a video with quavermoth-capture instead.
# The build folder is BUILD_DIR (default build/); one already configured is
# only built. QM_DEMO_SECONDS (default 20) is how much of the show the video
# holds; the tests shorten it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${QM_DEMO_SECONDS:-20}
video=$build/demo.mp4

display=${DISPLAY:-}${WAYLAND_DISPLAY:-}
[ -n "$display" ] ||
  echo "demo: no display here (no DISPLAY, no WAYLAND_DISPLAY): the show's first" \
    "$seconds s go to a video instead, $video"

"$root/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=OFF \
    >/dev/null
fi
build=$(cd "$build" && pwd) # the show runs from its own folder

if [ -n "$display" ]; then
  cmake --build "$build" -j"$(nproc)" --target quavermoth quavermoth-studio
  cd "$root/demo"
  exec "$build/quavermoth"
fi

cmake --build "$build" -j"$(nproc)" --target quavermoth-capture
# The show's own lines (print, log) say nothing here; the capture's progress
# and errors go to standard error.
"$build/quavermoth-capture" "$root/demo" -o "$video" --to "$((seconds * 1000))" \
  --size 1280x720 >/dev/null
echo "demo: the video is $video (1280x720, 60 frames a second, with the music)"
echo "demo: play it where there is a display, with mpv, vlc or ffplay: ffplay $video"
