// Particle nodes: the loop mode and "ParticlesDefaultLoop", running and
// stopping with visibility and the enabled flag, copies with their own
// emitters, files that do not load.
#include "app/VarDB.h"
#include "engine/MP_Manager.h"
#include "scene/ParticleNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Loads a particle node from a short XML string and watches the emitters behind it. A test calls
// Load, changes flags, position or owner, then asks States or AllIn what the emitters did. The
// node keeps only handles; the emitters belong to MP_Manager, so their run state and loop mode are
// looked up there, under its mutex. Playing depends on several things together: the loop mode,
// being registered, being visible and being enabled.
struct ParticleNodeTest : scenetest::SceneTest {
    // A fixture member, so it outlives the nodes, which are locals of the tests.
    test::ParticleManager particles;

    void SetUp() override
    {
        SceneTest::SetUp();
        Write("fx/sparkle.xml", test::ReadFile(test::ResourcesPath("particles/sparkle.xml")));
    }
    // The attributes are pasted into the element as they are, so they must be well-formed
    // name="value" pairs. The document dies on return: the node has to take all it needs in its
    // constructor.
    std::unique_ptr<ParticleNode> Load(const std::string& attributes, const std::string& file = "fx/sparkle.xml")
    {
        tinyxml2::XMLDocument document;
        std::string xml = "<partnode item_id=\"spark\" file=\"resources/" + file
            + "\" x=\"300\" y=\"200\" z=\"7\" layer=\"2\" " + attributes + "/>";
        EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
        return std::make_unique<ParticleNode>(*document.FirstChildElement(), nullptr);
    }
    // Run state and loop mode of every emitter of the node.
    static std::vector<std::pair<int, bool>> States(const ParticleNode& node)
    {
        MP_Manager& manager = *MP_Manager::Instance();
        // Held until the loop ends, because the emitters found are read after each lookup.
        std::lock_guard lock(manager.Mutex());
        std::vector<std::pair<int, bool>> states;
        for (particles::EmitterHandle handle : node.particle.emitters) {
            MP_Emitter* emitter = manager.FindEmitter(handle);
            // A handle that finds no emitter keeps its place in the list as { -1, false } instead
            // of being skipped.
            states.emplace_back(emitter ? emitter->state : -1, emitter && emitter->loop);
        }
        return states;
    }
    static bool AllIn(const ParticleNode& node, int state)
    {
        auto states = States(node);
        for (const auto& s : states)
            if (s.first != state)
                return false;
        // A node without emitters is in no state; otherwise the loop above would pass it for every
        // state.
        return !states.empty();
    }
};

TEST_F(ParticleNodeTest, TheLoopAttributeAndTheDefaultSetting)
{
    struct Case {
        const char* setting; // null: not set
        const char* attributes;
        bool loop;
    };
    // An attribute beats the setting, and the setting beats the built-in true. The last two rows
    // expect the leading number to count: "2x" reads as 2 and loops, while "x" has no number and
    // means false, without falling back to the setting "1".
    const Case cases[] = {
        { nullptr, "", true },
        { "1", "", true },
        { "0", "", false },
        { "0", "loop=\"1\"", true },
        { "1", "loop=\"0\"", false },
        { nullptr, "loop=\"2x\"", true },
        { "1", "loop=\"x\"", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "-") + " " + c.attributes);
        // Drops the setting of the previous case, so that a null really means not set.
        VarDB::Instance()->Clear();
        if (c.setting)
            VarDB::Instance()->SetInt("ParticlesDefaultLoop", std::stoi(c.setting));
        std::unique_ptr<ParticleNode> node = Load(c.attributes);
        EXPECT_EQ(node->loop, c.loop);
        // Loaded stopped; a start sets the loop mode and runs them.
        EXPECT_TRUE(AllIn(*node, MP_STOPPED));
        node->Start();
        // This loop would pass on an empty list; AllIn above has already shown there are emitters.
        for (const auto& [state, loop] : States(*node)) {
            EXPECT_EQ(state, MP_RUNNING);
            EXPECT_EQ(loop, c.loop);
        }
    }
}

TEST_F(ParticleNodeTest, VisibilityAndTheEnabledFlagRunAndStopARegisteredNode)
{
    std::unique_ptr<ParticleNode> looping = Load("");
    // Only after this do the flags start and stop the emitters; the unregistered node at the end
    // shows the difference.
    looping->Register();
    looping->SetVisible(true);
    EXPECT_TRUE(AllIn(*looping, MP_RUNNING));
    looping->SetVisible(false);
    EXPECT_TRUE(AllIn(*looping, MP_STOPPED));
    EXPECT_EQ(looping->entity.show, 0);
    looping->SetVisible(true);
    EXPECT_TRUE(AllIn(*looping, MP_RUNNING));
    // The node stays visible while disabled, so enabling it again is enough to restart it.
    looping->SetEnabled(false);
    EXPECT_TRUE(AllIn(*looping, MP_STOPPED));
    looping->SetEnabled(true);
    EXPECT_TRUE(AllIn(*looping, MP_RUNNING));

    // Enabling a node that plays once leaves it stopped.
    std::unique_ptr<ParticleNode> once = Load("loop=\"0\"");
    once->Register();
    once->SetEnabled(true);
    EXPECT_TRUE(AllIn(*once, MP_STOPPED));
    // The node counts as shown although nothing plays.
    EXPECT_EQ(once->entity.show, 1);
    // An unregistered node only changes its flags.
    std::unique_ptr<ParticleNode> idle = Load("");
    idle->SetEnabled(true);
    idle->SetVisible(true);
    EXPECT_TRUE(AllIn(*idle, MP_STOPPED));
}

TEST_F(ParticleNodeTest, EmittersSitAtThePositionWhateverTheHotSpot)
{
    // Neither value may reach the entity: both hot spot parts stay 0, and the position reads back
    // as the 300 and 200 given in Load, without a shift.
    std::unique_ptr<ParticleNode> node = Load("HotSpotX=\"0.9\" HotSpotY=\"0.1\"");
    EXPECT_EQ(node->entity.hotSpotX, 0.0f);
    EXPECT_EQ(node->entity.hotSpotY, 0.0f);
    EXPECT_EQ(node->entity.type, 202);
    EXPECT_EQ(node->GetPosX(), 300.0f);
    EXPECT_EQ(node->GetPosY(), 200.0f);
    node->SetPosition(40, 50);
    EXPECT_EQ(node->GetPosX(), 40.0f);
    EXPECT_EQ(node->GetPosY(), 50.0f);
}

TEST_F(ParticleNodeTest, CloneHasItsOwnEmittersAtTheSamePlaceAndZ)
{
    // Not the default loop mode, so the copy can only have it from the source.
    std::unique_ptr<ParticleNode> source = Load("loop=\"0\"");
    // Moved away from the 300, 200 of the XML, to tell a copy of the current position from one of
    // the loaded position.
    source->SetPosition(120, 80);
    // Clone answers a raw pointer that the caller has to delete.
    std::unique_ptr<Node> copy(source->Clone("spark2"));
    auto* particles = dynamic_cast<ParticleNode*>(copy.get());
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(copy->name, "spark2");
    EXPECT_EQ(source->name, "spark");
    EXPECT_FALSE(particles->loop);
    EXPECT_EQ(copy->file, source->file);
    EXPECT_EQ(copy->GetPosX(), 120.0f);
    EXPECT_EQ(copy->GetPosY(), 80.0f);
    EXPECT_EQ(copy->GetZ(), 7);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(particles->particle.EmitterCount(), source->particle.EmitterCount());
    for (size_t i = 0; i < source->particle.EmitterCount(); ++i)
        EXPECT_NE(particles->particle.emitters[i], source->particle.emitters[i]);
    ASSERT_EQ(copy->entity.boundingAreas.size() > 0, true);

    // Moving or deleting the source leaves the copy's emitters alone.
    source->SetPosition(10, 10);
    EXPECT_EQ(copy->GetPosX(), 120.0f);
    source.reset();
    // Started only after the source is gone, so the running states prove that the copy's handles
    // still find emitters.
    particles->Start();
    EXPECT_TRUE(AllIn(*particles, MP_RUNNING));
}

TEST_F(ParticleNodeTest, AFileThatDoesNotLoadLeavesANodeWithoutEmitters)
{
    // Cut off inside a tag: this file exists but does not parse, while none.xml is never written.
    Write("fx/broken.xml", "<particles version=\"1\"><emitter");
    for (const char* file : { "fx/none.xml", "fx/broken.xml" }) {
        SCOPED_TRACE(file);
        std::unique_ptr<ParticleNode> node = Load("", file);
        EXPECT_EQ(node->particle.EmitterCount(), 0u);
        // The newest warning names the full path, not the "resources/" form in the XML.
        EXPECT_EQ(Warnings().back(), "Game: Load map error: Error loading particles: " + folder + file);
        // These calls must get through with no emitters to act on, and the position must still be
        // the x from the XML.
        node->Register();
        node->SetVisible(true);
        node->SetVisible(false);
        EXPECT_EQ(node->GetPosX(), 300.0f);
    }
}

} // namespace
