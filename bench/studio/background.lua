-- The light show over a 16-bit 1920 x 1080 background PNG, which
-- bench/studio/run.sh makes with background.py: a reload with a large image
-- that does not change between saves.
renderer = SLB.demo.Renderer()
local back = SLB.demo.Sprite()
back:load("images/background16.png")
local dot = SLB.demo.Sprite()
dot:load("images/dot.png")

function onFrame(r)
  back:setPosRotScaleAlpha(960, 540, 0, 1, 1)
  back:render()
  dot:setPosRotScaleAlpha(660 + r:time() % 600, 540, 0, 4, 1)
  dot:render()
end

function onBeat() end
function onBeat16() end
