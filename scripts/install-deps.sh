#!/bin/sh
# Installs the Debian packages that building and running the programs need;
# with --tests, also what the tests and benchmarks need. Safe to run again:
# it only calls apt-get when something is missing. apt's and dpkg's output
# goes to a log file, whose end is shown only if the install fails.
set -eu

BUILD_PACKAGES="g++ make cmake pkg-config
libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev fonts-dejavu-core
liblua5.2-dev libmpg123-dev libkissfft-dev
libasound2-dev libpulse-dev libpipewire-0.3-dev
libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
dpkg-dev file
libgl1-mesa-dri libegl-mesa0 libglx-mesa0"

TEST_PACKAGES="libgtest-dev libbenchmark-dev valgrind lua-check mpg123
xvfb xauth xdotool
pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber pipewire-bin dbus"

case "${1:-}" in
"") packages=$BUILD_PACKAGES ;;
--tests) packages="$BUILD_PACKAGES $TEST_PACKAGES" ;;
*)
  echo "usage: install-deps.sh [--tests]" >&2
  exit 2
  ;;
esac

missing=""
count=0
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
    count=$((count + 1))
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
log=$(mktemp "${TMPDIR:-/tmp}/quavermoth-apt.XXXXXX")

apt_get() { # apt-get's arguments; its output goes to the log
  $SUDO env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get "$@" >>"$log" 2>&1 && return 0
  echo "install-deps: apt-get $1 failed; the end of its output ($log):" >&2
  tail -n 30 "$log" >&2
  exit 1
}

echo "install-deps: $count packages missing; updating apt's package lists"
apt_get update
# With what they depend on: how many, and how many bytes to fetch.
# shellcheck disable=SC2086
all=$(LC_ALL=C apt-get install -s --no-install-recommends $missing 2>>"$log" |
  grep -c '^Inst ' || true)
# shellcheck disable=SC2086
bytes=$(LC_ALL=C apt-get install -qq --print-uris --no-install-recommends $missing \
  2>>"$log" | awk '{ sum += $3 } END { printf "%d", sum }')
mb=$((bytes / 1000000))
# Roughly: 10 MB/s to fetch, a quarter second to unpack and set up each.
minutes=$(((20 + mb / 10 + all / 4 + 59) / 60))
if [ "$minutes" -le 1 ]; then took="about a minute"; else took="about $minutes minutes"; fi
echo "install-deps: installing $all packages ($mb MB to fetch), $took"
# shellcheck disable=SC2086
apt_get install -y -q --no-install-recommends $missing
rm -f "$log"
