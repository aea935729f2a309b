#!/bin/sh
# scripts/demo.sh on the programs of a build folder, with every package taken
# as installed: with no display it says so and renders a second of the show
# to a video; with one it starts the player (which finds no X server here and
# gives its start-up failure report).
# Usage: demo_test.sh BUILD_DIR
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-demo-XXXXXX")
video=$build/demo.mp4
trap 'rm -rf "$work"; rm -f "$video"' EXIT
fail() { echo "demo test: $*" >&2; exit 1; }

mkdir "$work/bin"
printf "#!/bin/sh\nprintf 'install ok installed'\n" >"$work/bin/dpkg-query"
chmod +x "$work/bin/dpkg-query"
rm -f "$video"

demo() { # env settings for demo.sh
  status=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" \
    XDG_RUNTIME_DIR="$work" BUILD_DIR="$build" QM_DEMO_SECONDS=1 SDL_AUDIODRIVER=dummy \
    "$@" sh "$root/scripts/demo.sh" >"$work/out" 2>"$work/err") || status=$?
}

demo
[ "$status" -eq 0 ] || { cat "$work/err" >&2; fail "no display: exit status $status"; }
grep '^demo: ' "$work/out" >"$work/lines" || true
printf '%s\n' \
  "demo: no display here (no DISPLAY, no WAYLAND_DISPLAY): the show's first 1 s go to a video instead, $video" \
  "demo: the video is $video (1280x720, 60 frames a second, with the music)" \
  "demo: play it where there is a display, with mpv, vlc or ffplay: ffplay $video" \
  >"$work/expected"
cmp -s "$work/lines" "$work/expected" || { cat "$work/out" >&2; fail "no display: its lines"; }
[ "$(head -n 1 "$work/out")" = "$(head -n 1 "$work/expected")" ] ||
  fail "no display: it did not say so first"
[ "$(dd if="$video" bs=1 skip=4 count=4 2>/dev/null)" = ftyp ] || fail "no MP4 at $video"
grep -q "quavermoth-capture: wrote $video: 0:01.000 (60 frames at 60 fps)" "$work/err" ||
  fail "no display: the capture did not say what it wrote: $(tail -n 3 "$work/err")"
rm -f "$video"

# No server answers at this display; the player is what says so.
demo DISPLAY=:3917
[ "$status" -eq 1 ] || fail "a display: exit status $status, not the player's 1"
printf 'GO!could not init SDL\nx11,wayland,KMSDRM not available' >"$work/expected"
tail -n 2 "$work/out" | cmp -s - "$work/expected" ||
  { cat "$work/out" >&2; fail "a display: not the player's report"; }
grep -q '^demo: ' "$work/out" && fail "a display: demo.sh spoke of a video"
[ ! -e "$video" ] || fail "a display: a video was written"
echo "demo.sh: a video with no display, the player with one"
