#!/bin/sh
# Installs what is needed, builds the player and the studio, and starts the
# bundled show in the player.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target quavermoth quavermoth-studio
cd "$root/demo"
exec "$root/build/quavermoth"
