-- Appended to the bundled show by bench/studio/run.sh. BENCH_MODE=reload: the
-- script saves itself (renamed over) 20 times and each new state reports how
-- long it took from the save to its first frame on screen. BENCH_MODE=seek:
-- 20 key presses alternating Right and Left, each reported from the press to
-- the first frame at the target on screen. Times are the start of the frame
-- after (so the frame in question has been presented).
local qmtest = require "qmtest"
local MODE = os.getenv("BENCH_MODE") or "reload"
local ROUNDS = 20
BENCH_STATE = {round = 0, savedAt = 0}
local state = BENCH_STATE
local show = onFrame
local frames, pressedAt, target, seenAt = 0, nil, nil, nil -- target: +1 or -1
local seeks = 0

local function save(round, savedAt)
  local file = io.open("skript.lua")
  local source = file:read("*a")
  file:close()
  source = source:gsub("BENCH_STATE = {[^\n]*}",
    ("BENCH_STATE = {round = %d, savedAt = %.3f}"):format(round, savedAt), 1)
  local out = io.open("skript.lua.saving", "w")
  out:write(source)
  out:close()
  os.rename("skript.lua.saving", "skript.lua")
end

local function reloadRound()
  if frames == 2 and state.round > 0 then
    print(("reload %d: %.1f ms"):format(state.round, qmtest.ms() - state.savedAt))
    qmtest.flush()
  end
  if frames == 40 then
    if state.round < ROUNDS then save(state.round + 1, qmtest.ms()) else qmtest.escape() end
  end
end

local lastNow = 0
local function seekRound(now)
  local jumped = now - lastNow -- a bar is 2400 ms; a frame far less
  lastNow = now
  if target and not seenAt and target * jumped > 1200 then
    seenAt = frames
  elseif seenAt and frames == seenAt + 1 then
    print(("seek %d: %.1f ms"):format(seeks, qmtest.ms() - pressedAt))
    qmtest.flush()
    target, seenAt = nil, nil
    if seeks == ROUNDS then qmtest.escape() end
  elseif not target and frames % 20 == 0 and seeks < ROUNDS then
    seeks = seeks + 1
    target = seeks % 2 == 1 and 1 or -1 -- Right, then Left
    pressedAt = qmtest.ms()
    qmtest.key(target > 0 and qmtest.keys.right or qmtest.keys.left)
  end
end

function onFrame(r)
  frames = frames + 1
  local now = r:time() -- before the show draws, which takes a while
  show(r)
  if MODE == "seek" then seekRound(now) else reloadRound() end
end
