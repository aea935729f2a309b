#!/bin/sh
# The luacheck configuration for shows (docs/luacheckrc), used as the guide
# says: copied into the show's folder as .luacheckrc, then `luacheck
# skript.lua` there. Quiet on the bundled show and on the guide's complete
# examples; each first-show mistake below is flagged in luacheck's words.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-lint-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

lint() { # folder name; skript.lua on standard input
  mkdir "$work/$1"
  cat >"$work/$1/skript.lua"
  cp "$root/docs/luacheckrc" "$work/$1/.luacheckrc"
  status=0
  (cd "$work/$1" && luacheck --no-color --formatter plain skript.lua) >"$work/$1.out" 2>&1 ||
    status=$?
}

quiet() { # name; skript.lua on standard input
  lint "$1"
  if [ "$status" -ne 0 ] || [ -s "$work/$1.out" ]; then
    echo "lint test: $1 is not quiet (status $status):" >&2
    cat "$work/$1.out" >&2
    failed=1
  fi
}

flags() { # name, the one warning expected; skript.lua on standard input
  lint "$1"
  if [ "$status" -ne 1 ] || [ "$(cat "$work/$1.out")" != "skript.lua:$2" ]; then
    echo "lint test: $1: expected 'skript.lua:$2', got (status $status):" >&2
    cat "$work/$1.out" >&2
    failed=1
  fi
}

quiet bundled-show <"$root/demo/skript.lua"

# The guide's complete examples (those that define onFrame); fragments are
# left out.
awk -v dir="$work" '
  /^```lua$/ { n++; file = dir "/example" n ".lua"; inside = 1; next }
  /^```$/ { inside = 0; next }
  inside { print > file }' "$root/docs/scripting.md"
for example in "$work"/example*.lua; do
  grep -q '^function onFrame' "$example" || continue
  quiet "guide-$(basename "$example" .lua)" <"$example"
done

SHOW='renderer = SLB.demo.Renderer()
local flash = SLB.demo.Sprite()
flash:load("flash.png")
function onFrame(r) end
function onBeat16(r) end'

flags misspelt-sprite "7:3: accessing undefined variable 'flahs'" <<LUA
$SHOW
function onBeat(r)
  flahs:render()
end
LUA
flags misspelt-callback "6:10: unused global variable 'onbeat'" <<LUA
$SHOW
function onbeat(r) flash:render() end
LUA
flags global-first-set-in-a-callback "6:20: setting non-standard global variable 'beatAt'" <<LUA
$SHOW
function onBeat(r) beatAt = r:time() end
LUA
flags log-without-its-renderer "6:20: accessing undefined variable 'log'" <<LUA
$SHOW
function onBeat(r) log("beat") end
LUA
flags misspelt-class "1:12: accessing undefined field 'demo.Render' of global 'SLB'" <<'LUA'
renderer = SLB.demo.Render()
function onFrame(r) end
function onBeat(r) end
function onBeat16(r) end
LUA
flags field-of-a-class "6:20: setting undefined field 'demo.Sprite.speed' of global 'SLB'" <<LUA
$SHOW
function onBeat(r) SLB.demo.Sprite.speed = 2 end
LUA

[ "$failed" -eq 0 ] || exit 1
echo "luacheck: quiet on the bundled show and the guide, each mistake flagged"
