-- Same window as the player's; no vsync, so the frame rate is not capped.
function love.conf(t)
  t.window.title = "Quavermoth bench (LOVE)"
  t.window.width = 1920
  t.window.height = 1080
  t.window.x = 0
  t.window.y = 0
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
