function Inventory_onShow() print("shown", getObjects(0)) end
function fx(id, args, stage) return stage == 1 and 2 or 0 end
fuzzText("a", 1, true)
fuzzTable({ x = 0.5, [1] = 2, f = print })
local f = loadstring("return 1")
t = { load(function() return nil end) }
