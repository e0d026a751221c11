function love.conf(t)
    t.identity = "tv_bench_sprite_scene"
    t.window.title = "sprite scene"
    t.window.width = 1024
    t.window.height = 768
    t.window.vsync = 0
    t.window.msaa = 0
    -- The engine's window has neither: nothing is depth- or stencil-tested.
    t.window.depth = 0
    t.window.stencil = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
end
