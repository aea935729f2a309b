-- Quavermoth, the bundled show: a moth dancing to lowrider.mp3.
--
-- Start the player from this folder. Everything moves by the music clock:
-- r:time() in milliseconds, onBeat every 600 ms, onBeat16 every 150 ms, and
-- r:getFFT(k) for what is heard right now.

local W, H = 1920, 1080
local CX, CY = W / 2, H / 2 - 60
local BEAT = 600

local Sprite = SLB.demo.Sprite

-- The show runs only while its Renderer lives: keep it in a global.
renderer = SLB.demo.Renderer()

local function image(name)
  local s = Sprite()
  s:load("images/" .. name .. ".png")
  return s
end

local backdrop = image("backdrop")
local moth = image("moth")
local echo = SLB.copy(moth) -- a second moth, sharing the first one's image
local title = image("title")
local ring = image("ring")
local dot = image("dot")
local spark = image("spark")
local glows = { image("glow_amber"), image("glow_cyan"), image("glow_magenta") }
local blocks = { image("block_low"), image("block_mid"), image("block_high") }
local cap = SLB.copy(blocks[3]) -- the meter's peak caps, on the top block's image

print("Quavermoth: " .. SLB.type(moth) .. "s loaded, dancing at 100 beats a minute")

-- The spectrum, folded into bands spaced evenly in pitch -------------------

local BANDS = 48
local bandFirst = {} -- first FFT bin of each band; band b ends before b + 1
do
  local last = 0
  for b = 0, BANDS do
    -- bins 1 .. 200 (86 Hz .. 17 kHz): MP3 encoders cut off above that
    local edge = math.floor(200 ^ (b / BANDS) + 0.5)
    if edge <= last then edge = last + 1 end
    bandFirst[b] = edge
    last = edge
  end
end

local level = {} -- 0..1 per band, falling back slowly
local peak = {}  -- highest recent level per band, for the meter's caps
for b = 0, BANDS - 1 do level[b], peak[b] = 0, 0 end
local bass = 0

-- 0..1 from -60 dB to -6 dB of full scale, the higher bands lifted a little
-- (music has less energy up there) so that the whole meter moves.
local function decibels(v, b)
  if v < 1e-6 then v = 1e-6 end
  local db = 20 * math.log(v, 10) + b * 0.3
  return math.max(0, math.min(1, (db + 60) / 54))
end

local function listen(r, dt)
  for b = 0, BANDS - 1 do
    local v = 0
    for k = bandFirst[b], math.min(bandFirst[b + 1], 256) - 1 do
      local x = r:getFFT(k)
      if x > v then v = x end
    end
    local now = decibels(v, b)
    level[b] = math.max(now, level[b] - dt * 0.0022)
    peak[b] = math.max(level[b], peak[b] - dt * 0.0006)
  end
  bass = (level[0] + level[1] + level[2] + level[3]) / 4
end

-- What the callbacks remember -------------------------------------------

local lastTime = 0
local beatAt, beatIndex = -10000, 0   -- time and index of the last onBeat
local tickAt, tickIndex = -10000, 0   -- the same for onBeat16
local rings = {}                      -- start times of the shock waves
local bar = -1

local function hash(n) -- a fixed pseudo-random 0..1 per integer
  n = (n * 1103515245 + 12345) % 2147483648
  n = (n * 1103515245 + 12345) % 2147483648
  return n / 2147483648
end

-- Layers, back to front ---------------------------------------------------

local function drawBackdrop(kick)
  backdrop:setPosRotScaleAlpha(CX, H / 2, 0, 4, 0.75 + 0.25 * kick)
  backdrop:render()
end

local function drawGlows(t, kick)
  local section = math.floor(beatIndex / 32) % 3
  for i, g in ipairs(glows) do
    local a = t / 4000 * (section == 1 and -1 or 1) + i * 2.094
    local lead = (i - 1 == section) and 1.4 or 1.0
    local s = (2.2 + 0.8 * bass + 0.5 * kick) * lead
    g:setPosRotScaleAlpha(CX + math.cos(a) * 420, CY + math.sin(a) * 220, 0, s,
      0.35 + 0.35 * bass)
    g:render()
  end
end

local function drawRings(t)
  local keep = {}
  for _, start in ipairs(rings) do
    local age = (t - start) / 1500
    if age >= 0 and age < 1 then
      ring:setPosRotScaleAlpha(CX, CY, age * 90, 0.8 + age * 4.5, 0.7 * (1 - age) ^ 2)
      ring:render()
      keep[#keep + 1] = start
    end
  end
  rings = keep
end

local function drawSpectrumCircle(t, shown)
  for i = 0, 2 * BANDS - 1 do
    local b = i < BANDS and i or 2 * BANDS - 1 - i -- mirrored left and right
    local v = level[b]
    local a = (i + 0.5) / (2 * BANDS) * 2 * math.pi - math.pi / 2 + t / 9000
    local radius = 300 + v * 140
    dot:setPosRotScaleAlpha(CX + math.cos(a) * radius, CY + math.sin(a) * radius, 0,
      0.4 + v * 1.6, shown * (0.25 + 0.75 * v))
    dot:render()
  end
end

local function drawMoth(t, kick, shown)
  local wobble = 7 * math.sin(t / BEAT * math.pi) -- one sway every two beats
  local section = math.floor(beatIndex / 32) % 3
  if section == 2 then wobble = wobble + t / 40 % 360 end -- the moth spins
  echo:setPosRotScaleAlpha(CX, CY, wobble * 1.6, 1.15 + 0.5 * kick, shown * 0.35 * kick)
  echo:render()
  moth:setPosRotScaleAlpha(CX, CY, wobble, (0.95 + 0.15 * kick) * (0.6 + 0.4 * shown), shown)
  moth:render()
end

local function drawSparks(t)
  for back = 0, 3 do
    local n = tickIndex - back
    local age = (t - (tickAt - back * 150)) / 450
    if n > 0 and age >= 0 and age < 1 then
      for j = 0, 3 do
        local a = hash(n * 4 + j) * 2 * math.pi
        local d = 260 + hash(n * 7 + j) * 420
        spark:setPosRotScaleAlpha(CX + math.cos(a) * d * 1.4, CY + math.sin(a) * d * 0.8,
          (n % 2) * 45, 1.5 - age, (1 - age) ^ 2)
        spark:render()
      end
    end
  end
end

local function drawMeter()
  local rows = 14
  for b = 0, BANDS - 1 do
    local x = (b + 0.5) * W / BANDS
    local lit = math.floor(level[b] * rows + 0.5)
    for row = 0, lit - 1 do
      local kind = row < 8 and 1 or (row < 12 and 2 or 3)
      blocks[kind]:setPosRotScaleAlpha(x, H - 12 - row * 18, 0, 1, 0.55 + 0.45 * row / rows)
      blocks[kind]:render()
    end
    local top = math.floor(peak[b] * rows + 0.5)
    if top > lit then
      cap:setPosRotScaleAlpha(x, H - 12 - (top - 1) * 18, 0, 1, 0.5)
      cap:render()
    end
  end
end

local function drawTitle(t)
  -- in over the first two bars, held, out by bar eight; then hidden for good
  if t >= 19200 then
    if title then -- done with it: hide it and let go of its image
      title:setVisible(0)
      title:unload()
      title = nil
    end
    return
  end
  if not title then return end -- let go of already: the music was moved back
  local a = math.min(1, t / 4800) * math.min(1, (19200 - t) / 4800)
  title:setPosRotScaleAlpha(CX, 150, 0, 1.4 + 0.05 * math.sin(t / 300), a)
  title:render()
end

-- The callbacks -------------------------------------------------------------

function onFrame(r)
  local t = r:time()
  local dt = math.max(0, math.min(100, t - lastTime))
  lastTime = t
  listen(r, dt)
  local kick = math.exp(-(t - beatAt) / 140) -- 1 on the beat, then fading
  local shown = math.min(1, t / 4800)        -- the moth flies in
  drawBackdrop(kick)
  drawGlows(t, kick)
  drawRings(t)
  drawSpectrumCircle(t, shown)
  drawMoth(t, kick, shown)
  drawSparks(t)
  drawMeter()
  drawTitle(t)
end

function onBeat(r)
  beatAt, beatIndex = r:time(), r:beat()
  rings[#rings + 1] = beatAt
  if beatIndex % 32 == 0 then -- a new section: a double wave
    rings[#rings + 1] = beatAt - 300
    print(("section %d"):format(math.floor(beatIndex / 32)))
  end
  -- the flash of the beat itself, in this very frame
  local g = glows[beatIndex % 3 + 1]
  g:setPosRotScaleAlpha(CX, CY, 0, 7, 0.45)
  g:render()
  if beatIndex % 4 == 0 then
    bar = math.floor(beatIndex / 4)
    r:log("bar " .. bar)
  end
end

function onBeat16(r)
  tickAt, tickIndex = r:time(), math.floor(r:time() / 150)
  -- the hats: a quick sparkle on every sixteenth, brighter off the beat
  local bright = (tickIndex % 4 == 2) and 1.0 or 0.6
  for j = 0, 3 do
    local a = hash(tickIndex * 4 + j) * 2 * math.pi
    local d = 260 + hash(tickIndex * 7 + j) * 420
    spark:setPosRotScaleAlpha(CX + math.cos(a) * d * 1.4, CY + math.sin(a) * d * 0.8, 0, 2.2,
      bright)
    spark:render()
  end
end
