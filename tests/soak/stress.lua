-- The soak run's skript.lua: the bundled show (show.lua beside it), and on
-- every frame a burst of objects made and dropped, so that a leak in the
-- player, the binding kit or the scene objects shows as growing memory.
-- At the end it tells how far the music clock has moved against wall time,
-- and presses Escape.

local qmtest = require "qmtest"
dofile("show.lua")

local seconds = tonumber(os.getenv("SOAK_SECONDS")) or 600
local showFrame = onFrame
local Sprite, Renderer = SLB.demo.Sprite, SLB.demo.Renderer
local images = { "images/dot.png", "images/spark.png", "images/block_low.png" }

local kept = {}     -- values kept for a few frames, then dropped
local frames = 0
local startedAt     -- ticks when the measurement began
local firstOffset   -- clock minus ticks, at the start
local window = {}   -- offsets of the last frames, for a median
local measured = 0
local reported = 0  -- minutes reported so far

local function median(values)
  local sorted = {}
  for i, v in ipairs(values) do sorted[i] = v end
  table.sort(sorted)
  return sorted[math.floor((#sorted + 1) / 2)]
end

local function stress(r)
  -- sprites: made, loaded, drawn off screen, copied, failed to reload
  local s = Sprite()
  s:load(images[frames % #images + 1])
  s:setPosRotScaleAlpha(-500, -500, frames % 360, 1, 0.5)
  s:render()
  local c = SLB.copy(s)
  c:render()
  if frames % 7 == 0 then s:load("images/missing.png") end
  if frames % 11 == 0 then c:unload() end
  kept[frames % 5 + 1] = { s, c, r } -- the renderer value handed to this call
  -- the binding kit's functions and its error paths
  assert(SLB.type(r) == "demo::Renderer" and SLB.isA(r, Renderer))
  assert(SLB.rawptr(r) and not SLB.isA(s, Renderer))
  pcall(r.getFFT, r, 999)
  pcall(Renderer.time)
  pcall(s.setPosRotScaleAlpha, s, 1, 2)
  if frames % 100 == 0 then SLB.allTypes() end
end

local function measure(r)
  local now = qmtest.ticks()
  measured = measured + 1
  window[(measured - 1) % 200 + 1] = r:time() - now
  if not startedAt then
    if r:time() >= 5000 then startedAt, window, measured = now, {}, 0 end -- warmed up
    return
  end
  if not firstOffset and now - startedAt >= 1000 then firstOffset = median(window) end
  local minute = math.floor((now - startedAt) / 60000)
  if firstOffset and minute > reported and now - startedAt < seconds * 1000 then
    reported = minute
    print(("soak: minute %d, clock minus wall time %d ms"):format(minute, median(window)))
  end
  if now - startedAt >= seconds * 1000 then
    local lastOffset = median(window)
    print(("soak: %d frames, clock minus wall time %d ms at the start, %d ms at the end, drift %d ms")
      :format(frames, firstOffset, lastOffset, lastOffset - firstOffset))
    io.stdout:flush()
    qmtest.escape()
    measure = function() end
  end
end

function onFrame(r)
  frames = frames + 1
  showFrame(r)
  stress(r)
  measure(r)
end
