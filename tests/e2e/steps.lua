-- Shared frame driver: a Renderer, the three callbacks, steps[n] in frame n, then Escape.
local qmtest = require "qmtest"
r = SLB.demo.Renderer()
S = SLB.demo.Sprite
function sprite(name) local s = S() s:load(name) return s end
function box()
  local x0, y0, x1, y1 = qmtest.bounds()
  if not x0 then return "nothing" end
  return ("%d %d %d %d"):format(x0, y0, x1, y1)
end
function red(x, y) return (qmtest.pixel(x, y)) end
steps = {}
local frame = 0
function onFrame()
  frame = frame + 1
  if steps[frame] then steps[frame]() else qmtest.escape() end
end
function onBeat() end
function onBeat16() end
