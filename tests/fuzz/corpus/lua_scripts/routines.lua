function fx(id, args, stage)
  if stage == 1 then
    eFade(id, {start = 255, finish = 0, time = 100})
    eMove(id, {shift_x = 5, dest_y = "7", speed = 20, accelerate = -1})
    eRotate(id, {finish = 1e309, speed = 0})
    eScale(id, 5)
    setSkipStage(id, 1)
    return 2
  elseif stage == 2 then eWait(id, {time = 0}) return "3"
  end
  return 0
end
runEffect("fx", "", "", {a = 1})
runEffect("fx", "none", "x", {})
