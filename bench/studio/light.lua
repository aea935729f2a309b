-- A show that draws next to nothing, so that its frames are short: the key
-- and save latencies measured on it are the studio's own, not the drawing's.
renderer = SLB.demo.Renderer()
local dot = SLB.demo.Sprite()
dot:load("images/dot.png")

function onFrame(r)
  dot:setPosRotScaleAlpha(660 + r:time() % 600, 540, 0, 4, 1)
  dot:render()
end

function onBeat() end
function onBeat16() end
