#!/bin/sh
# Builds the Debian package from a build folder, unpacks it into a temporary
# root with dpkg -x, checks what it holds, and plays the installed show with
# the installed player under Xvfb (play_installed.sh).
# Usage: package_test.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
set -- "$work"/pkg/quavermoth_*_*.deb
[ -f "$1" ] || fail "no package was written"
deb=$1
echo "package: $(basename "$deb"), $(wc -c <"$deb") bytes"

# The libraries the player links must be named by the package (shlibdeps).
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libsdl2-image-2.0-0 liblua5.2-0 libmpg123-0; do
  case "$depends" in
  *"$lib "*) ;;
  *) fail "Depends lacks $lib: $depends" ;;
  esac
done

dpkg -x "$deb" "$work/root"
demo=$work/root/usr/share/quavermoth/demo
for f in usr/bin/quavermoth usr/share/doc/quavermoth/scripting.md \
  usr/share/doc/quavermoth/tempo.lua \
  usr/share/quavermoth/demo/skript.lua usr/share/quavermoth/demo/lowrider.mp3 \
  usr/share/quavermoth/demo/images/moth.png; do
  [ -s "$work/root/$f" ] || fail "the package lacks /$f"
done

cd "$demo"
xvfb-run -a -s "-screen 0 1920x1080x24" \
  sh "$here/play_installed.sh" "$work/root/usr/bin/quavermoth" "$work"
