-- The engine's sprite scene (bench/SpriteScene.h) drawn with LOVE, for the
-- side-by-side comparison run by bench/compare_love.sh, one of two ways:
-- "draws", one love.graphics.draw per sprite, or "batch", the sprites put
-- once into a static SpriteBatch (in the same order, with the same colours)
-- that each frame draws whole.
--   love bench/love/sprite_scene <sprites> <frames> [draws|batch] [png]
-- prints: "love mode=M sprites=N frames=F wall_ms=... cpu_ms=... alpha=A
-- depth=D stencil=S" (times per frame; A, D, S: the bits of the window's
-- buffers).
-- Every frame is finished (glFinish) before the buffer swap, as on the
-- engine's side: the offscreen swap alone does not make the software
-- renderer draw. Like the engine, the frame clears the colour buffer only,
-- and the opaque background is drawn without blending (LOVE's "replace"
-- mode) and sampled at the nearest texel: it lands texel for pixel, so the
-- pixels are those of linear filtering, and this is LOVE's fastest way to
-- put down an opaque picture (the engine copies it).

local ffi = require("ffi")
ffi.cdef [[
void glFinish(void);
void glGetIntegerv(unsigned pname, int* data);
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

-- The engine's generator, exactly: state * 1103515245 reaches 2^61, past
-- the 2^53 a double holds, so the product is taken in two halves of the
-- multiplier (each part below 2^47) and reduced modulo 2^31.
local function lcg()
    local state = 12345
    local MOD = 2147483648
    local A_HIGH, A_LOW = 16838, 20077 -- 1103515245 = 16838 * 65536 + 20077
    return function()
        local high = (state * A_HIGH) % 32768 -- bits that stay below 2^31 after the shift
        state = (state * A_LOW + high * 65536 + 12345) % MOD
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

local function bits(name)
    local value = ffi.new("int[1]")
    gl.glGetIntegerv(name, value)
    return value[0]
end
local GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS = 0x0D55, 0x0D56, 0x0D57

function love.run()
    local args = love.arg.parseGameArguments(arg)
    local count = tonumber(args[1]) or 2000
    local frames = tonumber(args[2]) or 200
    local mode = args[3] == "batch" and "batch" or "draws"
    local warmup = 20

    local back, image = background(), sprite()
    back:setFilter("nearest", "nearest")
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

    local batch = nil
    if mode == "batch" then
        batch = love.graphics.newSpriteBatch(image, count, "static")
        for l = 1, LAYERS - 1 do
            for _, s in ipairs(layers[l]) do
                batch:setColor(1, 1, 1, s.alpha)
                batch:add(s.x, s.y, s.angle, 1, 1, SIZE / 2, SIZE / 2)
            end
        end
    end

    local function frame()
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1, false, false)
        love.graphics.setColor(1, 1, 1, 1)
        love.graphics.setBlendMode("replace", "premultiplied")
        love.graphics.draw(back, 0, 0)
        love.graphics.setBlendMode("alpha")
        if batch then
            love.graphics.draw(batch)
        else
            for l = 1, LAYERS - 1 do
                for _, s in ipairs(layers[l]) do
                    love.graphics.setColor(1, 1, 1, s.alpha)
                    love.graphics.draw(image, s.x, s.y, s.angle, 1, 1, SIZE / 2, SIZE / 2)
                end
            end
        end
        love.graphics.flushBatch()
        gl.glFinish()
        love.graphics.present()
    end

    -- A fourth argument names a PNG file (in LOVE's save folder) that gets
    -- one frame of the scene.
    if args[4] then
        frame()
        love.graphics.captureScreenshot(args[4])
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
        io.write(string.format("love mode=%s sprites=%d frames=%d wall_ms=%.4f cpu_ms=%.4f alpha=%d depth=%d stencil=%d\n",
            mode, count, frames, wall / frames, cpu / frames, bits(GL_ALPHA_BITS), bits(GL_DEPTH_BITS),
            bits(GL_STENCIL_BITS)))
        io.flush()
        return 0
    end
end
