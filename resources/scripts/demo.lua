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

-- The three phases of an item's flight into the inventory bar (kind
-- "quest"; a dropped item flies as "drop"). Each is called with its effect
-- id, the arguments (dest_x, dest_y, and "time" in milliseconds during the
-- flight) and the stage; returning 0 ends the phase.
function start_quest(id, args, stage)
  if stage == 1 then print("Demo script: an item takes off for " .. args.dest_x .. ", " .. args.dest_y) end
  return 0
end

function fly_quest(id, args, stage)
  if stage == 1 then print("Demo script: the flight takes " .. args.time .. " ms") end
  return 0
end

function finish_quest(id, args, stage)
  if stage == 1 then print("Demo script: an item has landed") end
  return 0
end

start_drop = start_quest
fly_drop = fly_quest
finish_drop = finish_quest

-- This top-level call fails on purpose: the quest commands are registered
-- only after every script file has run. The game logs
-- "Lua: Error executing script file" for this file and goes on; the
-- functions above are already defined.
playSound("item_found", "Sound", false, false)
