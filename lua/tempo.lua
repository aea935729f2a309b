-- tempo.lua: a show's own tempo on Quavermoth's music clock.
--
-- Put this file beside skript.lua and load it with require:
--
--   local Tempo = require "tempo"
--   tempo = Tempo.new(128)           -- 128 beats a minute, beat 1 at 0 ms, 4 a bar
--   tempo = Tempo.new(90, 250, 3)    -- 90 a minute, beat 1 at 250 ms, 3 a bar
--
-- Kept in the global `tempo` at the top level, it is also the tempo the
-- studio's bars, loop and overlay count in, and the one bar positions such
-- as b17.3 mean to the studio and the capture tool.
--
-- Counts start at beat 1 of bar 1 (0 there, negative before it), as r:beat()
-- counts from the start of the music. It only reads the clock (r:time()), so
-- it runs the same in the player, the studio and the capture tool.

local Tempo = {}
Tempo.__index = Tempo

local floor = math.floor
local CLOCK_MAX_MS = 24347888 -- the music clock's whole range

local function check(ok, what, value)
  if not ok then
    local shown = value ~= value and "nan" or tostring(value) -- "-nan" on some machines
    error(("tempo: %s, not %s"):format(what, shown), 3)
  end
end

-- bpm beats a minute (1 to 1000), beat 1 of bar 1 at firstBeat ms of music
-- (default 0), beatsPerBar beats a bar (a whole number from 1 to 64, default 4).
function Tempo.new(bpm, firstBeat, beatsPerBar)
  firstBeat = firstBeat or 0
  beatsPerBar = beatsPerBar or 4
  check(type(bpm) == "number" and bpm >= 1 and bpm <= 1000,
        "beats a minute must be a number from 1 to 1000", bpm)
  check(type(firstBeat) == "number" and math.abs(firstBeat) <= CLOCK_MAX_MS,
        "the first beat must be a number of milliseconds", firstBeat)
  check(type(beatsPerBar) == "number" and beatsPerBar >= 1 and beatsPerBar <= 64
        and floor(beatsPerBar) == beatsPerBar,
        "beats a bar must be a whole number from 1 to 64", beatsPerBar)
  local t = setmetatable({bpm = bpm, firstBeat = firstBeat, beatsPerBar = beatsPerBar},
                         Tempo)
  -- As the player starts: no call for where the music begins.
  t.lastBeat, t.lastSixteenth = t:beat(0), t:sixteenth(0)
  return t
end

-- The sixteenth, beat and bar the clock's ms falls in. ms times bpm comes
-- first: for a whole bpm and first beat every step is exact.
function Tempo:sixteenth(ms)
  return floor((ms - self.firstBeat) * self.bpm / 15000)
end

function Tempo:beat(ms)
  return floor(self:sixteenth(ms) / 4)
end

function Tempo:bar(ms)
  return floor(self:beat(ms) / self.beatsPerBar)
end

-- Where ms is as the studio's overlay writes it: bar, beat in the bar and
-- sixteenth in the beat, each counted from 1 (17, 3, 2 for "17.3.2").
function Tempo:position(ms)
  local s = self:sixteenth(ms)
  local b = floor(s / 4)
  local bar = floor(b / self.beatsPerBar)
  return bar + 1, b - bar * self.beatsPerBar + 1, s - b * 4 + 1
end

function Tempo:label(ms)
  return ("%d.%d.%d"):format(self:position(ms))
end

-- The exact time, in ms of music, where sixteenth (beat, bar) n begins; it
-- may have a fraction (468.75 at 128 beats a minute). The clock first reads
-- n at the next whole ms, math.ceil of it.
function Tempo:sixteenthTime(n)
  return self.firstBeat + n * 15000 / self.bpm
end

function Tempo:beatTime(n)
  return self:sixteenthTime(n * 4)
end

function Tempo:barTime(n)
  return self:beatTime(n * self.beatsPerBar)
end

-- The time of a position written as the overlay writes it, each part from
-- 1: tempo:at(17) is the start of bar 17, tempo:at(17, 3, 2) the second
-- sixteenth of its third beat.
function Tempo:at(bar, beat, sixteenth)
  local b = (bar - 1) * self.beatsPerBar + (beat or 1) - 1
  return self:sixteenthTime(b * 4 + (sixteenth or 1) - 1)
end

-- Calls onBeat(r, beat) if the beat has changed since its last call, then
-- onSixteenth(r, sixteenth) likewise, as the player calls onBeat and
-- onBeat16: at most once each per call, and once after a jump, however far.
-- Call it once a frame, at the end of onFrame; either function may be nil.
function Tempo:callBeats(r, onBeat, onSixteenth)
  local s = self:sixteenth(r:time())
  local b = floor(s / 4)
  if b ~= self.lastBeat then
    if onBeat then onBeat(r, b) end
    self.lastBeat = b
  end
  if s ~= self.lastSixteenth then
    if onSixteenth then onSixteenth(r, s) end
    self.lastSixteenth = s
  end
end

return Tempo
