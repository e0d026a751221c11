-- The demo's script. It runs once at start-up, before the quest commands
-- (playSound, setMouseState...) exist: its functions may call them later,
-- its top-level code may not.

-- Event handlers: window name .. "_on" .. event name. Each leaves a line in
-- the game log.
function Inventory_onShow()
  print("Demo script: the inventory shows")
end

function Inventory_onHide()
  print("Demo script: the inventory hides")
end

-- Called by the lantern's "run" element with the element's other
-- attributes: the lantern chimes and its next click runs the tasks of the
-- click state named by "state".
function lanternLit(args)
  print("Demo script: the lantern is lit")
  playSound(args.sound, "Sound", false, true)
  setMouseState("Lantern", "click", args.state)
end

-- This top-level call fails on purpose: the quest commands are registered
-- only after every script file has run. The game logs
-- "Lua: Error executing script file" for this file and goes on; the
-- functions above are already defined.
playSound("item_found", "Sound", false, false)
