// The loading screen's state machine on a fixed time step: logos fading in,
// shown and out, clicks, the front level under the stage caps, and the load
// indicator. The maps' nodes have no pictures: only their transparency,
// visibility and place are looked at.
#include "game/MainLoader.h"
#include "app/ResourcePaths.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "scene/Node.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Seconds per update. At 0.02, fifty updates make one second, and the tests turn a count of
// updates back into seconds by multiplying with this step.
constexpr double kStep = 0.02;

std::string NodeXml(const std::string& name, int x = 0, int z = 0)
{
    return "<node item_id=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"300\" z=\"" + std::to_string(z)
        + "\" layer=\"0\"/>";
}

// Every test starts from two logos and a four-node progress map written to a temporary folder,
// whose paths the loader finds in VarDB. A test that wants other files or indicator settings has
// to set them before it calls Init.
struct MainLoaderTest : ::testing::Test {
    test::TempDir dir;
    CEngineLib engine;
    ENG_Input input;

    void SetUp() override
    {
        // VarDB is shared by the whole process, so it is emptied before the paths below go in.
        // Otherwise a setting left by another test could change the result.
        VarDB::Instance()->Clear();
        SetResourcesFolder(dir.str() + "/");
        engine.input.reset(&input); // lent, released before it goes
        VarDB::Instance()->SetString("LogoListFile", dir.Write("logo/logo.xml", Map(NodeXml("Logo1") + NodeXml("Logo2", 0, 1))));
        // The z values 0 to 3 follow the order of the nodes. Only the stripe has an x other than
        // 0: its 100 is the start from which the indicator test works out the places of the
        // copies.
        VarDB::Instance()->SetString("LoaderFile",
            dir.Write("logo/loader.xml",
                Map(NodeXml("t_Back") + NodeXml("t_FrontGlow", 0, 1) + NodeXml("t_LoadingFront", 0, 2)
                    + NodeXml("t_Loader_Stripe", 100, 3))));
    }
    void TearDown() override
    {
        // The input is a member of this fixture and not a heap object, so the engine has to give
        // up the pointer without deleting it. Members go in reverse order, so the engine would
        // otherwise delete an input that is already destroyed.
        engine.input.release();
        test::RenewTimers();
        VarDB::Instance()->Clear();
        SetResourceSearchFolder("");
        SetResourcesFolder("resources/");
    }
    static std::string Map(const std::string& nodes) { return "<map><nodes>" + nodes + "</nodes></map>"; }
    // Runs updates until the condition holds; the number of updates, or -1
    // after the limit.
    template <class Condition>
    static int UpdateUntil(MainLoader& loader, Condition done, int limit = 1000)
    {
        // The condition is looked at after each update, so one that already holds still costs one
        // update and gives 1. The default limit of 1000 stands for 20 seconds. The -1 for a
        // timeout becomes -0.02 seconds and fails the time checks of the callers.
        for (int n = 1; n <= limit; ++n) {
            loader.Update(kStep);
            if (done())
                return n;
        }
        return -1;
    }
    static void PassStartDelay(MainLoader& loader)
    {
        // Three updates are the whole delay: a logo is still at transparency 0 after them, and
        // without logos the fourth update is the one that changes the state.
        for (int i = 0; i < 3; ++i)
            loader.Update(kStep);
    }
};

TEST_F(MainLoaderTest, EachLogoFadesInStaysAndFadesOutForASecondEach)
{
    MainLoader loader(&engine);
    ASSERT_EQ(loader.Init(), 0);
    Node* first = loader.CurrentLogo();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "Logo1");
    EXPECT_EQ(loader.LogoCount(), 1);
    EXPECT_EQ(first->entity.transparency, 0);
    PassStartDelay(loader);
    EXPECT_EQ(first->entity.transparency, 0);

    // The three counts follow each other without a gap, each starting where the one before
    // stopped. One second is 50 updates, and the tolerance of 0.05 allows about two updates either
    // way.
    int fadeIn = UpdateUntil(loader, [&] { return first->entity.transparency == 255; });
    // The stay ends with the first value below 255, so the first step of the fade-out is counted
    // here and not in the next line.
    int shown = UpdateUntil(loader, [&] { return first->entity.transparency < 255; });
    int fadeOut = UpdateUntil(loader, [&] { return loader.CurrentLogo() != first; });
    EXPECT_NEAR(fadeIn * kStep, 1.0, 0.05);
    EXPECT_NEAR(shown * kStep, 1.0, 0.05);
    EXPECT_NEAR(fadeOut * kStep, 1.0, 0.05);
    EXPECT_FALSE(first->visible);
    ASSERT_NE(loader.CurrentLogo(), nullptr);
    EXPECT_EQ(loader.CurrentLogo()->name, "Logo2");
    EXPECT_EQ(loader.LogoCount(), 2);
    EXPECT_EQ(loader.GetState(), BaseLoader::kLogos);

    // The second logo takes its fade-in, stay and fade-out together, about 150 updates. The start
    // delay is not repeated between logos.
    int second = UpdateUntil(loader, [&] { return loader.GetState() != BaseLoader::kLogos; });
    EXPECT_NEAR(second * kStep, 3.0, 0.1);
    EXPECT_EQ(loader.CurrentLogo(), nullptr);
    // The count goes one past the two logos when the list runs out. The extra update below checks
    // that it then stands still instead of growing with each update.
    EXPECT_EQ(loader.LogoCount(), 3);
    // The logos are let go as they end; the progress picture stays whole.
    EXPECT_TRUE(loader.LogoMap().AllNodes().empty());
    EXPECT_EQ(loader.LoaderMap().AllNodes().size(), 4u);
    ASSERT_NE(loader.FrontNode(), nullptr);
    loader.Update(kStep);
    EXPECT_EQ(loader.CurrentLogo(), nullptr);
    EXPECT_EQ(loader.LogoCount(), 3);
}

TEST_F(MainLoaderTest, AClickCutsTheFadeInButNotTheFadeOut)
{
    MainLoader loader(&engine);
    loader.Init();
    Node* first = loader.CurrentLogo();
    PassStartDelay(loader);
    // Ten updates are 0.2 of the one-second fade, so the logo is far from full when the click
    // comes and the jump can be seen.
    for (int i = 0; i < 10; ++i)
        loader.Update(kStep);
    EXPECT_LT(first->entity.transparency, 255);
    // The flag is set by hand for exactly one update and then cleared, so the loader sees one
    // click and not a held button.
    input.mouse[EngineMouse::Right].pressed = 1;
    loader.Update(kStep);
    input.mouse[EngineMouse::Right].pressed = 0;
    // Shown at once and already fading out.
    EXPECT_GE(first->entity.transparency, 245);
    int before = first->entity.transparency;
    loader.Update(kStep);
    EXPECT_LT(first->entity.transparency, before);

    input.mouse[EngineMouse::Left].pressed = 1;
    before = first->entity.transparency;
    loader.Update(kStep);
    input.mouse[EngineMouse::Left].pressed = 0;
    EXPECT_LT(first->entity.transparency, before);
    // Had the left click cut the fade-out as well, the logo would be gone after an update or so.
    // Three updates of the fade-out are already spent here, which the tolerance of 0.1 covers.
    int rest = UpdateUntil(loader, [&] { return loader.CurrentLogo() != first; });
    EXPECT_NEAR(rest * kStep, 1.0, 0.1);
}

TEST_F(MainLoaderTest, WithoutLogosTheProgressPictureComesAfterTheStartDelay)
{
    VarDB::Instance()->SetString("LogoListFile", dir.Write("logo/empty.xml", Map("")));
    MainLoader loader(&engine);
    loader.Init();
    EXPECT_EQ(loader.CurrentLogo(), nullptr);
    EXPECT_EQ(loader.LogoCount(), 0);
    ASSERT_NE(loader.FrontNode(), nullptr);
    EXPECT_EQ(loader.FrontNode()->name, "t_LoadingFront");
    const Node* glow = loader.LoaderMap().GetNode("t_FrontGlow");
    EXPECT_EQ(glow->entity.transparency, 0);
    EXPECT_FALSE(LoadIndicator::Instance()->IsRunning());

    // The state is checked on both sides of the fourth update, which pins the delay to exactly
    // three updates.
    PassStartDelay(loader);
    EXPECT_EQ(loader.GetState(), BaseLoader::kLogos);
    loader.Update(kStep);
    EXPECT_EQ(loader.GetState(), BaseLoader::kProgress);
    // The rest of the picture shows, the front stays clear; the indicator
    // runs.
    EXPECT_EQ(glow->entity.transparency, 255);
    EXPECT_EQ(loader.LoaderMap().GetNode("t_Back")->entity.transparency, 255);
    EXPECT_EQ(loader.FrontNode()->entity.transparency, 0);
    EXPECT_TRUE(LoadIndicator::Instance()->IsRunning());
}

TEST_F(MainLoaderTest, TheFrontNeverPassesTheCapOfTheStage)
{
    VarDB::Instance()->SetString("LogoListFile", dir.Write("logo/empty.xml", Map("")));
    // The index is the stage. Stages 0 and 6 may reach the full 255, the ones between stop
    // earlier, for example stage 2 at 27.
    const int caps[] = { 255, 7, 27, 90, 235, 238, 255 };
    for (int stage = 0; stage < 7; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        // Each stage gets a new loader, so its level climbs from the start and not from the cap of
        // the stage before.
        MainLoader loader(&engine);
        loader.Init();
        PassStartDelay(loader);
        loader.SetStage(stage);
        float highest = 0;
        // 300 updates are 6 seconds, enough to reach each cap. Keeping the highest level also
        // catches an overshoot that falls back before the loop ends.
        for (int i = 0; i < 300; ++i) {
            loader.Update(kStep);
            highest = std::max(highest, loader.FrontLevel());
        }
        EXPECT_FLOAT_EQ(highest, float(caps[stage]));
        EXPECT_EQ(loader.FrontNode()->entity.transparency, caps[stage]);
        EXPECT_EQ(loader.GetState(), BaseLoader::kProgress);
        // The last stage ends the picture in the next update.
        loader.SetStage(MainLoader::kLastStage);
        loader.Update(kStep);
        EXPECT_EQ(loader.GetState(), BaseLoader::kComplete);
    }
}

TEST_F(MainLoaderTest, TheIndicatorRunsBackAndForthOverItsOwnCopiesOfTheStripe)
{
    VarDB::Instance()->SetInt("LoadIndicator_SegmentsNumber", 5);
    VarDB::Instance()->SetInt("LoadIndicator_SegmentTime", 500);
    VarDB::Instance()->SetInt("LoadIndicator_Distance", 30);
    MainLoader loader(&engine);
    loader.Init();
    LoadIndicator* indicator = LoadIndicator::Instance();
    const auto& segments = indicator->Segments();
    ASSERT_EQ(segments.size(), 5u);
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i]->name, "t_Loader_Stripe" + std::to_string(i));
        // With a distance of 30 the copies stand at 100, 130, 160, 190 and 220.
        EXPECT_FLOAT_EQ(segments[i]->GetPosX(), 100.0f + 30.0f * float(i));
        EXPECT_FLOAT_EQ(segments[i]->GetPosY(), 300.0f);
        EXPECT_TRUE(segments[i]->visible);
    }
    // The stripe of the map serves only as the pattern for the copies and is itself hidden, or it
    // would show through under the first one.
    EXPECT_FALSE(loader.LoaderMap().GetNode("t_Loader_Stripe")->visible);

    // Nothing moves before the logos are done.
    indicator->Advance(500);
    EXPECT_EQ(indicator->Active(), 0);
    indicator->SetRunning(true);
    std::vector<int> order { indicator->Active() };
    for (int i = 0; i < 9; ++i) {
        // Two halves of 250 make up one segment time of 500, so the indicator must add up time
        // across calls. One pair moves it by one segment.
        indicator->Advance(250);
        indicator->Advance(250);
        order.push_back(indicator->Active());
    }
    // The end segments are not repeated at the turn: after 4 comes 3, after 0 comes 1. Five
    // segments therefore give a round of eight moves, and the ninth is back at 1.
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3, 4, 3, 2, 1, 0, 1 }));
    EXPECT_EQ(segments[1]->entity.transparency, 255);
    EXPECT_FLOAT_EQ(segments[1]->GetScaleX(), 1.1f);
    EXPECT_EQ(segments[0]->entity.transparency, 150);
    EXPECT_FLOAT_EQ(segments[0]->GetScaleX(), 1.0f);

    // Finishing the loading screen lets the copies go with its maps.
    loader.Finish();
    EXPECT_TRUE(indicator->Segments().empty());
    EXPECT_FALSE(indicator->IsRunning());
    EXPECT_TRUE(loader.LoaderMap().AllNodes().empty());
    EXPECT_TRUE(loader.LogoMap().AllNodes().empty());
}

TEST_F(MainLoaderTest, ASingleSegmentStaysHighlighted)
{
    VarDB::Instance()->SetInt("LoadIndicator_SegmentsNumber", 1);
    MainLoader loader(&engine);
    loader.Init();
    LoadIndicator* indicator = LoadIndicator::Instance();
    ASSERT_EQ(indicator->Segments().size(), 1u);
    indicator->SetRunning(true);
    for (int i = 0; i < 5; ++i) {
        // A lone segment has no neighbour to move to, so after each full segment time the index
        // must stay at 0 instead of stepping to 1 or -1.
        indicator->Advance(500);
        EXPECT_EQ(indicator->Active(), 0);
        EXPECT_EQ(indicator->Segments()[0]->entity.transparency, 255);
    }
}

TEST_F(MainLoaderTest, MissingMapsGiveAnEmptyScreenThatStillCompletes)
{
    VarDB::Instance()->SetString("LogoListFile", "resources/logo/none.xml");
    VarDB::Instance()->SetString("LoaderFile", "resources/logo/none.xml");
    MainLoader loader(&engine);
    EXPECT_EQ(loader.Init(), 0);
    EXPECT_EQ(loader.FrontNode(), nullptr);
    EXPECT_TRUE(LoadIndicator::Instance()->Segments().empty());
    loader.SetStage(MainLoader::kLastStage);
    // Three updates pass the start delay, the fourth goes on to the progress picture and the fifth
    // sees the last stage, which was set beforehand.
    EXPECT_EQ(UpdateUntil(loader, [&] { return loader.GetState() == BaseLoader::kComplete; }), 5);
    // With neither logos nor a front node there is nothing to draw, and drawing must cope with
    // that.
    loader.Render();
}

} // namespace
