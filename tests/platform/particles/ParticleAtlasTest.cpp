/*
 * Drives ParticleRuntime from loaded effect text to drawable quads and checks the texture atlases
 * in between. PlanAtlases places the frames of the given emitters and queues the work as
 * AtlasChange records, which the caller takes one by one through NextAtlasChange or all at once
 * with fx::Drain. Atlas indices follow what the caller has taken, not what has been planned, so
 * the order of planning, draining and drawing matters. FirstList, NextList and NextQuad then walk
 * the live particles layer by layer, and ToQuadVertices turns a quad into four corners.
 */
#include "platform/particles/ParticleRuntime.h"
#include "tests/platform/particles/EffectText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using particles::AtlasChange;
using particles::AtlasChangeKind;
using particles::EmitterHandle;
using particles::ParticleList;
using particles::ParticleQuad;
using particles::ParticleRuntime;

constexpr AtlasChangeKind kCreate = AtlasChangeKind::Create;
constexpr AtlasChangeKind kDelete = AtlasChangeKind::Delete;
constexpr AtlasChangeKind kLoad = AtlasChangeKind::LoadFrame;
constexpr AtlasChangeKind kClear = AtlasChangeKind::ClearArea;

// One emitter whose single layer shows frames of the given sizes.
EmitterHandle WithFrames(ParticleRuntime& rt, std::initializer_list<std::pair<int, int>> sizes,
                         const std::string& layerAttrs = "rate=\"100\" life=\"1000\"")
{
    std::string frames;
    for (auto [w, h] : sizes)
        frames += fx::Frame(w, h);
    return fx::LoadOne(rt, "duration=\"1000\" loop=\"1\"", fx::Layer(layerAttrs, frames));
}

// Plans square atlases. Emitters left out of a later plan keep their places: planning d alone in
// the first test leaves the frames of c where they are.
void Plan(ParticleRuntime& rt, std::initializer_list<EmitterHandle> emitters, int side = 128, int frameStep = 1)
{
    std::vector<EmitterHandle> list(emitters);
    rt.PlanAtlases(side, side, list, frameStep, 0.1f);
}

// A width of -1 leaves the size unchecked, for tests that care about the kind and order of changes
// alone.
struct Expected {
    AtlasChangeKind kind;
    int atlas;
    int width = -1;
    int height = -1;
};

void ExpectChanges(const std::vector<AtlasChange>& got, const std::vector<Expected>& want)
{
    // Stops before the loop can index past the shorter vector. ASSERT leaves just this helper, so
    // the calling test carries on after a failure.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << "change " << i;
        EXPECT_EQ(got[i].atlas, want[i].atlas) << "change " << i;
        if (want[i].width >= 0) {
            EXPECT_EQ(got[i].width, want[i].width) << "change " << i;
            EXPECT_EQ(got[i].height, want[i].height) << "change " << i;
        }
    }
}

// Gives -1 when the emitter has nothing to draw, which includes frames whose atlas has not been
// handed out yet.
int AtlasOf(ParticleRuntime& rt, EmitterHandle e)
{
    ParticleList list;
    return rt.FirstList(e, list) ? list.atlas : -1;
}

TEST(ParticleAtlasTest, ChangesCreateLoadClearAndDeleteWithShiftingIndices)
{
    ParticleRuntime rt(1);
    rt.SetAtlasReclaim(true);
    EmitterHandle a = WithFrames(rt, {{100, 100}});
    EmitterHandle b = WithFrames(rt, {{100, 100}});
    EmitterHandle c = WithFrames(rt, {{20, 20}, {20, 10}});
    // 50 ms at 100 particles a second gives each emitter live particles. Without them FirstList
    // finds no list to report and AtlasOf would answer -1.
    for (EmitterHandle e : {a, b, c})
        rt.Update(e, 50);

    Plan(rt, {a, b, c});
    auto changes = fx::Drain(rt);
    // a fills atlas 0, b needs atlas 1, c fits beside a.
    ExpectChanges(changes, {{kCreate, 0, 128, 128}, {kLoad, 0, 100, 100}, {kCreate, 1, 128, 128},
                            {kLoad, 1, 100, 100}, {kLoad, 0, 20, 20}, {kLoad, 0, 20, 10}});
    for (const AtlasChange& ch : changes) {
        if (ch.kind != kLoad)
            continue;
        // The payload starts with a zero byte, so both strings are built with an explicit length;
        // a plain C string would end at once.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ch.data), ch.size), std::string("\x00\x01\x02", 3));
        EXPECT_GE(ch.x, 0);
        EXPECT_LE(ch.x + ch.width, 128);
        EXPECT_LE(ch.y + ch.height, 128);
    }
    EXPECT_EQ(AtlasOf(rt, a), 0);
    EXPECT_EQ(AtlasOf(rt, b), 1);
    EXPECT_EQ(AtlasOf(rt, c), 0);

    // A duplicate shares its source's images: nothing to do.
    EmitterHandle a2 = rt.Duplicate(a);
    Plan(rt, {a2});
    EXPECT_TRUE(fx::Drain(rt).empty());
    EXPECT_EQ(AtlasOf(rt, a2), 0);

    // While a copy lives the images stay; then their area is cleared.
    rt.Unload(a);
    EXPECT_TRUE(fx::Drain(rt).empty());
    rt.Unload(a2);
    // The atlas itself stays, because the two frames of c still lie in it.
    ExpectChanges(fx::Drain(rt), {{kClear, 0, 100, 100}});

    // The freed space takes the next emitter of that size.
    EmitterHandle d = WithFrames(rt, {{100, 100}});
    rt.Update(d, 50);
    Plan(rt, {d});
    // No Create comes first: the cleared 100 x 100 area is used again.
    ExpectChanges(fx::Drain(rt), {{kLoad, 0, 100, 100}});
    EXPECT_EQ(AtlasOf(rt, d), 0);

    // Atlas 0 left empty goes, and atlas 1 becomes atlas 0 -- but only once
    // the caller has taken the change.
    rt.Unload(c);
    rt.Unload(d);
    // The delete is queued but not taken, so b must still answer with the index the caller knows.
    EXPECT_EQ(AtlasOf(rt, b), 1);
    // Unloading c clears its two frames. Unloading d empties the atlas, so the delete stands in
    // for a separate clear of its 100 x 100 area.
    ExpectChanges(fx::Drain(rt), {{kClear, 0, 20, 20}, {kClear, 0, 20, 10}, {kDelete, 0}});
    EXPECT_EQ(AtlasOf(rt, b), 0);

    // New atlases go at the end.
    EmitterHandle e = WithFrames(rt, {{20, 20}});
    EmitterHandle f = WithFrames(rt, {{100, 100}});
    rt.Update(e, 50);
    rt.Update(f, 50);
    Plan(rt, {e, f});
    // Atlas 0 is now the one holding b. Its 100 px frame leaves a 28 px strip, enough for 20 x 20
    // but not for another 100 x 100, which opens atlas 1.
    ExpectChanges(fx::Drain(rt), {{kLoad, 0, 20, 20}, {kCreate, 1, 128, 128}, {kLoad, 1, 100, 100}});
    EXPECT_EQ(AtlasOf(rt, e), 0);
    EXPECT_EQ(AtlasOf(rt, f), 1);
}

TEST(ParticleAtlasTest, WithoutReclaimSpaceIsKept)
{
    // SetAtlasReclaim is not called here, so this covers the default.
    ParticleRuntime rt(1);
    EmitterHandle a = WithFrames(rt, {{100, 100}});
    Plan(rt, {a});
    // Takes the create and load, so that whatever is left to drain later could come only from
    // Unload.
    fx::Drain(rt);
    rt.Unload(a);
    EXPECT_TRUE(fx::Drain(rt).empty());
}

TEST(ParticleAtlasTest, NothingIsDrawnBeforeTheAtlasIsHandedOut)
{
    ParticleRuntime rt(1);
    EmitterHandle a = WithFrames(rt, {{16, 16}});
    rt.Update(a, 100);
    ParticleList list;
    EXPECT_FALSE(rt.FirstList(a, list)) << "not placed";
    EXPECT_EQ(list.count, 0);
    Plan(rt, {a});
    EXPECT_FALSE(rt.FirstList(a, list)) << "placed, not handed out";
    // Taking the create is enough to make the list available, although the frame's load is still
    // queued. A caller should therefore drain the queue before drawing.
    AtlasChange change;
    ASSERT_TRUE(rt.NextAtlasChange(change));
    EXPECT_EQ(change.kind, kCreate);
    ASSERT_TRUE(rt.FirstList(a, list));
    EXPECT_EQ(list.count, 10);
    EXPECT_EQ(list.atlas, 0);
}

TEST(ParticleAtlasTest, OversizedFramesShrinkAndFrameStepSkips)
{
    ParticleRuntime rt(1);
    EmitterHandle big = WithFrames(rt, {{300, 150}});
    Plan(rt, {big}, 256);
    // Both sides shrink by the same factor, 0.8: 300 becomes 240 and 150 becomes 120. A factor of
    // 0.9 would give 270, still wider than 256.
    ExpectChanges(fx::Drain(rt), {{kCreate, 0, 256, 256}, {kLoad, 0, 240, 120}});

    ParticleRuntime half(1);
    // The start scale applies even to a frame that would fit as it is: 64 x 32 is loaded as 32 x
    // 16.
    half.SetAtlasStartScale(0.5f);
    EmitterHandle h = WithFrames(half, {{64, 32}});
    Plan(half, {h}, 256);
    ExpectChanges(fx::Drain(half), {{kCreate, 0, 256, 256}, {kLoad, 0, 32, 16}});

    ParticleRuntime anim(1);
    EmitterHandle e = WithFrames(anim, {{8, 8}, {8, 8}, {8, 8}, {8, 8}, {8, 8}}, "rate=\"100\" life=\"1000\" frame_fps=\"10\"");
    Plan(anim, {e}, 64, 2);
    // Five frames taken two at a time leave three to load.
    ExpectChanges(fx::Drain(anim), {{kCreate, 0}, {kLoad, 0}, {kLoad, 0}, {kLoad, 0}});
    // At 10 frames a second, particles up to nearly 500 ms old reach the skipped frames as well,
    // and must still yield quads.
    anim.Update(e, 500);
    EXPECT_FALSE(fx::Quads(anim, e).empty());

    ParticleRuntime bad(1);
    EmitterHandle x = WithFrames(bad, {{8, 8}});
    std::vector<EmitterHandle> one{x};
    // Called directly because Plan cannot pass unequal sides. A zero width queues nothing and sets
    // the error text.
    bad.PlanAtlases(0, 64, one, 1, 0.1f);
    EXPECT_TRUE(fx::Drain(bad).empty());
    EXPECT_FALSE(bad.LastError().empty());
}

TEST(ParticleAtlasTest, QuadsAreUprightCounterClockwiseAndInSceneCoordinates)
{
    // One still particle of 20 px on a 32 x 16 frame at (100, 50).
    ParticleRuntime rt(1);
    // 200 a second for 5 ms is one birth, and without a loop no other follows. The size sets the
    // longer side, so the 32 x 16 frame is drawn 20 x 10.
    EmitterHandle e = fx::LoadOne(rt, "duration=\"5\"", fx::Layer("rate=\"200\" life=\"1000\" size=\"20\"",
                                                                 fx::Frame(32, 16)));
    ASSERT_NE(e, 0);
    // Set before the first update, since by default particles already born stay behind when the
    // emitter moves.
    rt.SetPosition(e, 100, 50);
    rt.Update(e, 5);
    Plan(rt, {e}, 64);
    auto changes = fx::Drain(rt);
    ASSERT_EQ(changes.size(), 2u);
    const AtlasChange& frame = changes[1];

    for (float turn : {0.0f, 90.0f, 33.0f}) {
        rt.SetDirectionMode(e, true);
        rt.SetDirection(e, turn); // turns the particle about itself too
        auto quads = fx::Quads(rt, e);
        ASSERT_EQ(quads.size(), 1u);
        particles::QuadVertex v[4];
        particles::ToQuadVertices(quads[0], v);

        // Counter-clockwise on screen: positive area with y pointing up.
        float area = 0;
        for (int i = 0; i < 4; ++i) {
            const auto& p = v[i];
            const auto& q = v[(i + 1) % 4];
            // Shoelace sum, twice the signed area, with y negated because screen y points down.
            // Unturned, the four terms are -900, 1100, 1100 and -900; half of their sum of 400 is
            // 200, or 20 x 10. Clockwise corners would give -200.
            area += p.x * (-q.y) - q.x * (-p.y);
        }
        EXPECT_NEAR(area / 2, 20.0f * 10.0f, 0.01f) << turn;

        // The particle sits on the emitter's position, so turning the emitter must not move its
        // centre.
        float cx = 0, cy = 0;
        for (const auto& p : v) {
            cx += p.x / 4;
            cy += p.y / 4;
        }
        EXPECT_NEAR(cx, 100.0f, 1e-3f);
        EXPECT_NEAR(cy, 50.0f, 1e-3f);

        if (turn == 0.0f) {
            // Top left, bottom left, bottom right, top right; the picture's
            // top row sits highest in the texture (rows are bottom-up).
            const float x[4] = {90, 90, 110, 110}, y[4] = {45, 55, 55, 45};
            // Texture coordinates are pixels divided by the atlas side of 64 given to Plan.
            float u0 = frame.x / 64.0f, u1 = (frame.x + 32) / 64.0f;
            float vb = frame.y / 64.0f, vt = (frame.y + 16) / 64.0f;
            const float u[4] = {u0, u0, u1, u1}, tv[4] = {vt, vb, vb, vt};
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(v[i].x, x[i], 1e-4f) << i;
                EXPECT_NEAR(v[i].y, y[i], 1e-4f) << i;
                EXPECT_FLOAT_EQ(v[i].u, u[i]) << i;
                EXPECT_FLOAT_EQ(v[i].v, tv[i]) << i;
            }
        }
    }
}

TEST(ParticleAtlasTest, ColourAlphaAndSizeFollowTheParticlesLife)
{
    ParticleRuntime rt(1);
    EmitterHandle e = fx::LoadOne(
        rt, "duration=\"5\"",
        fx::Layer("rate=\"200\" life=\"1000\" size=\"10\" size_end=\"30\"",
                  "<colour at=\"0\" rgb=\"ff0000\"/><colour at=\"1\" rgb=\"0000ff\"/>"
                  "<alpha at=\"0\" value=\"0\"/><alpha at=\"0.5\" value=\"1\"/><alpha at=\"1\" value=\"1\"/>" +
                      fx::Frame(8, 8)));
    ASSERT_NE(e, 0);
    rt.Update(e, 5);   // born 2.5 ms old
    rt.Update(e, 497.5); // half way
    auto quads = fx::Quads(rt, e);
    ASSERT_EQ(quads.size(), 1u);
    // Packed as alpha, red, green, blue from the top byte. Halfway from red to blue both are
    // 127.5, rounded up to 0x80, and alpha has just reached its key of 1 at 0.5.
    EXPECT_EQ(quads[0].colour, 0xff800080u);
    particles::QuadVertex v[4];
    particles::ToQuadVertices(quads[0], v);
    EXPECT_EQ(v[0].r, 0x80);
    EXPECT_EQ(v[0].g, 0x00);
    EXPECT_EQ(v[0].b, 0x80);
    EXPECT_EQ(v[0].a, 0xff);
    // Corner 0 is top left and corner 2 bottom right, so this is the width: halfway from 10 to 30
    // is 20.
    EXPECT_NEAR(v[2].x - v[0].x, 20.0f, 1e-3f);

    rt.Update(e, 250);
    // At 750 ms red is 255 x 0.25 = 63.75, rounded to 0x40, and blue is 191.25, rounded to 0xbf.
    EXPECT_EQ(fx::Quads(rt, e)[0].colour, 0xff4000bfu);
}

TEST(ParticleAtlasTest, EachLayerIsOneListOfTheSameAtlas)
{
    ParticleRuntime rt(1);
    const std::string layers = fx::Layer("rate=\"100\" life=\"1000\" additive=\"1\"") +
                               fx::Layer("rate=\"0\" life=\"1000\"") + // never has particles
                               fx::Layer("rate=\"200\" life=\"1000\"", fx::Frame(8, 8) + fx::Frame(4, 4));
    EmitterHandle e = fx::LoadOne(rt, "duration=\"1000\"", layers);
    ASSERT_NE(e, 0);
    rt.Update(e, 100);
    Plan(rt, {e});
    // One load each for the first two layers and two for the third: a layer that emits nothing
    // still gets its frame placed.
    ExpectChanges(fx::Drain(rt), {{kCreate, 0}, {kLoad, 0}, {kLoad, 0}, {kLoad, 0}, {kLoad, 0}});

    ParticleList list;
    ASSERT_TRUE(rt.FirstList(e, list));
    EXPECT_EQ(list.count, 10);
    EXPECT_TRUE(list.additive);
    EXPECT_EQ(list.atlas, 0);
    ParticleQuad q;
    int n = 0;
    while (rt.NextQuad(list, q))
        ++n;
    EXPECT_EQ(n, 10);
    // Steps over the layer without particles, straight to the third one with 200 x 0.1 = 20.
    ASSERT_TRUE(rt.NextList(list));
    EXPECT_EQ(list.count, 20);
    EXPECT_FALSE(list.additive);
    EXPECT_EQ(list.atlas, 0);
    // Running off the end resets the count, and the spent list can still be passed to either call,
    // which keeps answering false.
    EXPECT_FALSE(rt.NextList(list));
    EXPECT_EQ(list.count, 0);
    EXPECT_FALSE(rt.NextQuad(list, q));
    EXPECT_FALSE(rt.NextList(list));

    EXPECT_FALSE(rt.FirstList(999, list));
    ParticleList empty;
    EXPECT_FALSE(rt.NextList(empty));
    EXPECT_FALSE(rt.NextQuad(empty, q));
}

} // namespace
