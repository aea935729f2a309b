#!/bin/sh
# Installs every Debian package the build, the tests and the demo need.
# Safe to run again: it only calls apt-get when something is missing.
set -eu

PACKAGES="g++ make cmake pkg-config
libsdl2-dev libsdl2-image-dev libasound2-dev liblua5.2-dev libmpg123-dev libkissfft-dev
libsdl2-ttf-dev fonts-dejavu-core
libgtest-dev libbenchmark-dev mpg123 valgrind
libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
dpkg-dev file xvfb xauth xdotool
libgl1-mesa-dri libegl-mesa0 libglx-mesa0"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "installing:$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
