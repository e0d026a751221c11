-- The engine's sprite scene (bench/SpriteScene.h) drawn with LOVE, one
-- love.graphics.draw per sprite, for the side-by-side comparison run by
-- bench/compare_love.sh.
--   love bench/love/sprite_scene <sprites> <frames>
-- prints: "love sprites=N frames=F wall_ms=... cpu_ms=..." (per frame).
-- Every frame is finished (glFinish) before the buffer swap, as on the
-- engine's side: the offscreen swap alone does not make the software
-- renderer draw.

local ffi = require("ffi")
ffi.cdef [[
void glFinish(void);
typedef struct { long tv_sec; long tv_nsec; } timespec_t;
int clock_gettime(int clk, timespec_t* ts);
]]
local okGL, gl = pcall(ffi.load, "libOpenGL.so.0")
if not okGL then
    gl = ffi.load("libGL.so.1")
end

local W, H, LAYERS, SIZE = 1024, 768, 13, 64

local function now(clock)
    local ts = ffi.new("timespec_t")
    ffi.C.clock_gettime(clock, ts)
    return tonumber(ts.tv_sec) * 1000 + tonumber(ts.tv_nsec) / 1e6
end
local MONOTONIC, PROCESS_CPU = 1, 2

local function lcg()
    local state = 12345
    return function()
        state = (state * 1103515245 + 12345) % 2147483648
        return math.floor(state / 256)
    end
end

local function background()
    local data = love.image.newImageData(W, H)
    data:mapPixel(function(x, y)
        return math.floor(x * 255 / (W - 1)) / 255, math.floor(y * 255 / (H - 1)) / 255, 96 / 255, 1
    end)
    return love.graphics.newImage(data)
end

local function sprite()
    local data = love.image.newImageData(SIZE, SIZE)
    data:mapPixel(function(x, y)
        local dx, dy = 2 * x - 63, 2 * y - 63
        local d2 = dx * dx + dy * dy
        local a = d2 >= 64 * 64 and 0 or 255 - math.floor(d2 * 255 / (64 * 64))
        return (255 - x * 2) / 255, (128 + y) / 255, (64 + x + y) / 255, a / 255
    end)
    return love.graphics.newImage(data)
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    local count = tonumber(args[1]) or 2000
    local frames = tonumber(args[2]) or 200
    local warmup = 20

    local back, image = background(), sprite()
    local next = lcg()
    local layers = {}
    for l = 1, LAYERS - 1 do
        layers[l] = {}
    end
    for i = 0, count - 1 do
        local s = {}
        local layer = 1 + i % (LAYERS - 1)
        s.x = next() % W
        s.y = next() % H
        s.angle = math.rad(next() % 360)
        s.alpha = (128 + next() % 128) / 255
        -- The engine draws the later of two equal-z objects underneath.
        table.insert(layers[layer], 1, s)
    end

    local function frame()
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        love.graphics.setBlendMode("alpha")
        love.graphics.setColor(1, 1, 1, 1)
        love.graphics.draw(back, 0, 0)
        for l = 1, LAYERS - 1 do
            for _, s in ipairs(layers[l]) do
                love.graphics.setColor(1, 1, 1, s.alpha)
                love.graphics.draw(image, s.x, s.y, s.angle, 1, 1, SIZE / 2, SIZE / 2)
            end
        end
        love.graphics.flushBatch()
        gl.glFinish()
        love.graphics.present()
    end

    -- A third argument names a PNG file (in LOVE's save folder) that gets
    -- one frame of the scene.
    if args[3] then
        frame()
        love.graphics.captureScreenshot(args[3])
        frame()
    end

    return function()
        for _ = 1, warmup do
            frame()
        end
        local wall0, cpu0 = now(MONOTONIC), now(PROCESS_CPU)
        for _ = 1, frames do
            frame()
        end
        local wall, cpu = now(MONOTONIC) - wall0, now(PROCESS_CPU) - cpu0
        io.write(string.format("love sprites=%d frames=%d wall_ms=%.4f cpu_ms=%.4f\n", count, frames,
            wall / frames, cpu / frames))
        io.flush()
        return 0
    end
end
