-- The sprite throughput show written for LOVE 11: the same draws as
-- ../show.lua, and a "FPS: n" line a second counted the way the player does.
-- run.sh writes params.lua beside this file (N, MODE, SECONDS).

require "params"

local count = MODE == "many" and N or 1
local images = {}
local ox, oy
local frames, reference, frame = 0, 0, 0
local start

function love.load()
  for i = 1, count do images[i] = love.graphics.newImage("sprite.png") end
  ox, oy = images[1]:getWidth() / 2, images[1]:getHeight() / 2
  reference = love.timer.getTime()
  start = reference
end

function love.update()
  local now = love.timer.getTime()
  if now - reference >= 1 then
    print("FPS: " .. frames)
    reference = reference + 1
    frames = 0
  end
  if now - start >= SECONDS then love.event.quit() end
end

function love.draw()
  frame = frame + 1
  for i = 1, N do
    local img = images[(i - 1) % count + 1]
    love.graphics.setColor(1, 1, 1, 0.3 + 0.07 * (i % 10))
    love.graphics.draw(img, (i * 37) % 1920, (i * 53) % 1080,
      math.rad((i * 7 + frame) % 360), 1, 1, ox, oy)
  end
  frames = frames + 1
end
