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

-- The chest's lid, once the fifteen puzzle has unlocked the chest: the
-- chest's "open" click runs this effect on the node t_ChestLid. The lid
-- lifts by args.lift pixels, grows a little and fades out over 800 ms,
-- then the effect waits 200 ms, hides the lid for good (kept in the saved
-- game), turns the chest to "opened" and runs that state's tasks, which
-- open its close-up.
function openChestLid(id, args, stage)
  if stage == 1 then
    eMove(id, {shift_x = 0, shift_y = args.lift, time = 800})
    eScale(id, {start = 100, finish = 125, time = 800})
    eFade(id, {start = 255, finish = 0, time = 800})
    return 2
  elseif stage == 2 then
    eWait(id, {time = 200})
    return 3
  elseif stage == 3 then
    print("Demo script: the chest's lid is off")
    setVisible("t_ChestLid", false)
    setClickState("Chest", "opened")
    runItemTask("Chest", "opened")
    return 0
  end
  return 0
end

-- The ornament of the "decor" window sways while the window shows: an
-- effect owned by the window, which puts the ornament back upright when the
-- window hides. Started once per show (a show while it runs starts none).
decorSwaying = false

function decor_onShow()
  if not decorSwaying then
    runEffect("swayOrnament", "decor", "Ornament", {angle = "6", time = "1500"})
  end
end

function swayOrnament(id, args, stage)
  if stage == 0 then
    decorSwaying = false
    return 0
  end
  decorSwaying = true
  local angle = tonumber(args.angle)
  if stage == 1 then
    eRotate(id, {start = 0, finish = angle, time = args.time / 2})
    return 2
  elseif stage == 2 then
    eRotate(id, {start = angle, finish = -angle, time = args.time})
    return 3
  else
    eRotate(id, {start = -angle, finish = angle, time = args.time})
    return 2
  end
end

-- The notepad button: a page added since the diary was last viewed shows
-- on its own, centred (the information map); otherwise the button opens
-- the diary in the notepad. Closing either raises "DiaryViewed".
local newDiaryPage = false

function Notes_onNewPage()
  newDiaryPage = true
end

function Notes_onClick()
  if newDiaryPage then
    newDiaryPage = false
    print("Demo script: the new diary page opens")
    showWidget("WindowInformationMap")
  else
    print("Demo script: the notepad opens")
    showWidget("WindowNotepad")
  end
end

function Notes_onDiaryViewed()
  print("Demo script: the diary was viewed")
end

start_drop = start_quest
fly_drop = fly_quest
finish_drop = finish_quest
