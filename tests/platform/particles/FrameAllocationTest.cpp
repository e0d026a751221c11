// Updating and drawing emitters must not touch the heap. This program counts
// heap allocations by replacing the global allocation functions.

#include "platform/particles/ParticleRuntime.h"
#include "tests/platform/particles/EffectText.h"
#include "tests/support/HeapAllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FrameAllocationTest, UpdateAndDrawingAllocateNothing)
{
    particles::ParticleRuntime rt(9);
    std::vector<particles::EmitterHandle> emitters;
    const std::string layers =
        fx::Layer("rate=\"500\" life=\"800\" life_var=\"200\" speed=\"50\" spread=\"360\" spin=\"90\" frame_fps=\"12\"",
                  "<colour at=\"0\" rgb=\"ff8000\"/><colour at=\"1\" rgb=\"0080ff\"/><alpha at=\"1\" value=\"0\"/>" +
                      fx::Frame(16, 16) + fx::Frame(16, 16)) +
        fx::Layer("rate=\"100\" life=\"300\" additive=\"1\"");
    for (int i = 0; i < 4; ++i) {
        emitters.push_back(fx::LoadOne(rt, "duration=\"300\" loop=\"1\"", layers));
        ASSERT_NE(emitters.back(), 0);
    }
    emitters.push_back(fx::LoadOne(rt, "duration=\"300\" interpolation=\"0\" step=\"10\"", layers));
    rt.PlanAtlases(256, 256, emitters, 1, 0.1f);
    fx::Drain(rt);

    long before = test::HeapAllocations();
    int quads = 0;
    for (int frame = 0; frame < 120; ++frame) {
        for (particles::EmitterHandle e : emitters) {
            rt.SetPosition(e, float(frame), float(frame) * 0.5f);
            rt.SetDirection(e, float(frame));
            rt.Update(e, 16.0 + frame % 3);
            particles::ParticleList list;
            particles::ParticleQuad q;
            for (bool more = rt.FirstList(e, list); more; more = rt.NextList(list))
                while (rt.NextQuad(list, q))
                    ++quads;
        }
    }
    EXPECT_EQ(test::HeapAllocations() - before, 0);
    EXPECT_GT(quads, 120 * 4 * 300);
}

} // namespace
