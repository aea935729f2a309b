-- Sprite throughput show for the player. run.sh puts three lines in front:
--   N = <sprites drawn per frame>, MODE = "one" | "many" | "copies",
--   SECONDS = <run length>
-- "one" draws one Sprite N times; "many" draws N Sprites, each loading the
-- image; "copies" draws N Sprites copied from one loaded Sprite (the guide's
-- way to have many sprites of one image). Every draw is rotated and faded.
-- The frame rate is the player's own "FPS:" lines.

renderer = SLB.demo.Renderer()

local count = MODE == "one" and 1 or N
local sprites = {}
for i = 1, count do
  if MODE == "copies" and i > 1 then
    sprites[i] = SLB.copy(sprites[1])
  else
    local s = SLB.demo.Sprite()
    s:load("sprite.png")
    sprites[i] = s
  end
end

local start = os.time()
local frame = 0

function onFrame(r)
  frame = frame + 1
  if os.time() - start >= SECONDS then os.exit(0) end
  for i = 1, N do
    local s = sprites[(i - 1) % count + 1]
    s:setPosRotScaleAlpha((i * 37) % 1920, (i * 53) % 1080, (i * 7 + frame) % 360, 1,
      0.3 + 0.07 * (i % 10))
    s:render()
  end
end

function onBeat() end
function onBeat16() end
