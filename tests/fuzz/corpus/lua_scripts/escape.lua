setmetatable(_G, { __index = function() error("x") end, __newindex = function() error("y") end })
local ok = pcall(function() return os.execute("true") end)
loadstring(string.char(27) .. "LuaQ")
while true do end
