// Video nodes: attributes, the task run at the video's end, copies with
// their own video, set-up left to the main thread, subtitles drawn.
#include "engine/EngineLib.h"
#include "engine/VideoManager.h"
#include "scene/VideoNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The videos are copied into the test folder under the names the nodes ask for, and the hook that
// runs level tasks is replaced by one that notes each list name in ran. Tests move the clock by
// hand and then update the video manager, so the end of a video comes after a known number of
// steps.
struct VideoNodeTest : scenetest::SceneTest {
    void SetUp() override
    {
        SceneTest::SetUp();
        Copy("count.ogv", "video/clip.ogv");   // 32 x 32, 8 pictures at 25 fps
        Copy("quad.ogv", "video/quad.ogv");    // 40 x 24 with an alpha video
        // Lies beside quad.ogv under the same name with "_bw" added; clip.ogv has no such
        // companion and is drawn without alpha.
        Copy("quad_bw.ogv", "video/quad_bw.ogv");
        VideoNode::Port().runLevelTasks = [this](const std::string& list) { ran.push_back(list); };
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it must be gone before the fixture is; a
        // later call would reach a dead object.
        VideoNode::Port().runLevelTasks = nullptr;
        SceneTest::TearDown();
    }
    void Copy(const std::string& fixture, const std::string& as)
    {
        std::filesystem::create_directories(std::filesystem::path(folder + as).parent_path());
        // copy_file throws if the target is already there, so a test can use each target name only
        // once.
        std::filesystem::copy_file(test::DataPath("video/" + fixture), folder + as);
    }
    std::unique_ptr<VideoNode> Load(const std::string& attributes, const std::string& name = "door",
        const std::string& file = "video/clip.ogv")
    {
        tinyxml2::XMLDocument document;
        std::string xml = "<video item_id=\"" + name + "\" file=\"resources/" + file
            + "\" x=\"100\" y=\"100\" z=\"2\" layer=\"3\" " + attributes + "/>";
        EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
        return std::make_unique<VideoNode>(*document.FirstChildElement(), nullptr);
    }
    // Steps the videos 40 ms at a time until a task list ran (or 2 s).
    void PlayToTheEnd()
    {
        // Needs ran to be empty on entry, otherwise the loop does not take a single step. The
        // clip's 8 pictures at 25 fps last 320 ms, about 8 of the 50 steps; the limit of 50 x 40
        // ms only ends a test whose tasks do not come.
        for (int i = 0; i < 50 && ran.empty(); ++i) {
            // The clock goes first, because Update can only move a video on by time that has
            // already passed.
            clock.clock.Advance(40);
            videos()->Update();
        }
    }
    static ENG_VideoManager* videos() { return scenetest::Engine()->videoManager.get(); }

    test::ScopedClock clock;
    std::vector<std::string> ran;
};

TEST_F(VideoNodeTest, ColourKeyAndSubtitleAttributes)
{
    struct Case {
        const char* attributes;
        bool keyOn;
        int first, second, third;
    };
    // A key takes exactly eight hex digits, and the first three pairs are its values: "10203040"
    // gives 16, 32 and 48. Six digits, or a letter such as "g" that is no hex digit, leave the
    // video without a key rather than with part of one.
    const Case cases[] = {
        { "ColorKey=\"ff000080\"", true, 255, 0, 0 },
        { "ColorKey=\"10203040\"", true, 16, 32, 48 },
        { "ColorKey=\"ff0000\"", false, 0, 0, 0 },
        { "ColorKey=\"ff00008g\"", false, 0, 0, 0 },
        { "", false, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        std::unique_ptr<VideoNode> node = Load(c.attributes);
        EXPECT_EQ(node->colourKey.on, c.keyOn);
        EXPECT_EQ(node->video.IsColourKeyed(), c.keyOn);
        if (c.keyOn)
            EXPECT_EQ((std::vector<int> { node->colourKey.first, node->colourKey.second, node->colourKey.third }),
                (std::vector<int> { c.first, c.second, c.third }));
        // Keyed videos draw with alpha; this one has no alpha video.
        EXPECT_EQ(node->entity.type, c.keyOn ? 202 : 200);
        EXPECT_FALSE(node->hitMask);
    }
    // No key here: the alpha video alone is enough for the type that draws with alpha.
    EXPECT_EQ(Load("", "door", "video/quad.ogv")->entity.type, 202);

    std::unique_ptr<VideoNode> plain = Load("");
    EXPECT_EQ(plain->subtitleLayout.font, "ShowSayFont");
    EXPECT_EQ(plain->subtitleLayout.colour, 0x00ffffffu);
    EXPECT_EQ(plain->subtitleLayout.flags, 0x100 | 0x1 | 0x10);
    // With no width given, the subtitle box is as wide as the video's picture.
    EXPECT_EQ(plain->video.SubtitleLayout().width, 32);

    std::unique_ptr<VideoNode> laidOut = Load("SubX=\"500\" SubY=\"700\" width=\"300\" height=\"40\" font=\"sans\" "
                                              "text_color=\"0080ff\" line_spacing=\"3\" align=\"RIGHT\" valign=\"bottom\"");
    const VideoSubtitleLayout& layout = laidOut->subtitleLayout;
    EXPECT_EQ((std::vector<int> { layout.x, layout.y, layout.width, layout.height, layout.lineSpacing }),
        (std::vector<int> { 500, 700, 300, 40, 3 }));
    EXPECT_EQ(layout.font, "sans");
    // Red ends up in the lowest byte: "0080ff" is red 00, green 80 and blue ff, which makes
    // 0x00ff8000.
    EXPECT_EQ(layout.colour, 0x00ff8000u);
    EXPECT_EQ(layout.flags, 0x100 | 0x4 | 0x20);
}

TEST_F(VideoNodeTest, TheEndOfTheVideoRunsTheLevelTasksNamedAfterTheNode)
{
    struct Case {
        const char* name;
        const char* file;
        const char* list;
    };
    const Case cases[] = {
        { "door", "video/clip.ogv", "door_Complete" },
        { "", "video/clip.ogv", "_Complete" },
        // A missing file ends at the first step after the start.
        { "gone", "video/none.ogv", "gone_Complete" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // The cases share the list, and a name left over from the case before would keep
        // PlayToTheEnd from stepping.
        ran.clear();
        std::unique_ptr<VideoNode> node = Load("", c.name, c.file);
        // A step before Start must not end anything, not even the video whose file is missing.
        videos()->Update();
        EXPECT_TRUE(ran.empty()) << "a video plays only once started";
        node->Start();
        EXPECT_TRUE(node->video.IsPlaying());
        PlayToTheEnd();
        // Comparing the whole list shows that the tasks ran once and under this name only. An
        // empty item_id still gives a name, "_Complete".
        EXPECT_EQ(ran, std::vector<std::string> { c.list });
        EXPECT_TRUE(node->video.IsStopped());
    }
}

TEST_F(VideoNodeTest, StartAfterTheEndPlaysAgainAndShowsTheEntity)
{
    std::unique_ptr<VideoNode> node = Load("");
    // Registered so that DrawLayers reaches the node on layer 3; the entity's hiding depends on
    // that drawing.
    node->Register();
    node->Start();
    PlayToTheEnd();
    ASSERT_EQ(ran.size(), 1u);
    // The entity hides itself once its video has stopped and been drawn.
    scenetest::DrawLayers({ 3 });
    EXPECT_EQ(node->entity.show, 0);
    // The same call does two jobs: it starts a finished video over and, further down, resumes a
    // paused one.
    node->Start();
    EXPECT_EQ(node->entity.show, 1);
    EXPECT_TRUE(node->video.IsPlaying());
    // Pause holds it; Start resumes.
    node->Pause();
    EXPECT_TRUE(node->video.IsPaused());
    node->Start();
    EXPECT_FALSE(node->video.IsPaused());
    // Hiding a registered node stops its video.
    node->SetVisible(false);
    EXPECT_TRUE(node->video.IsStopped());
}

TEST_F(VideoNodeTest, CloneIsANewNodeWithItsOwnVideo)
{
    // Counts are taken relative to this number, so videos that are already listed do not matter.
    const size_t listed = videos()->Count();
    std::unique_ptr<VideoNode> source = Load("ColorKey=\"ff000080\" SubX=\"7\"");
    std::unique_ptr<Node> copy(source->Clone("door2"));
    ASSERT_NE(copy.get(), source.get());
    auto* video = dynamic_cast<VideoNode*>(copy.get());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(copy->name, "door2");
    EXPECT_EQ(copy->GetZ(), 3);
    EXPECT_TRUE(video->colourKey.on);
    EXPECT_EQ(video->subtitleLayout.x, 7);
    EXPECT_EQ(videos()->Count(), listed + 2);
    EXPECT_EQ(video->video.File(), source->video.File());

    source->Start();
    // Deleting the copy must take only its own video off the list. The source, already started,
    // plays on to its end, and "door2_Complete" does not turn up because the copy was never
    // started.
    copy.reset();
    EXPECT_EQ(videos()->Count(), listed + 1);
    PlayToTheEnd();
    EXPECT_EQ(ran, std::vector<std::string> { "door_Complete" });
}

TEST_F(VideoNodeTest, HitsTakeTheUnscaledPictureRectangle)
{
    std::unique_ptr<VideoNode> node = Load("scale=\"3\"");
    // 32 x 32 centred on (100, 100), edges included.
    EXPECT_TRUE(node->HitTest(84, 84));
    EXPECT_TRUE(node->HitTest(116, 116));
    // At scale 3 the half width would be 48 and the rectangle would reach from 52 to 148, so this
    // point would be a hit. Unscaled it ends at 100 + 16 = 116.
    EXPECT_FALSE(node->HitTest(117, 100));
    EXPECT_FALSE(node->HitTest(100, 83));
}

TEST_F(VideoNodeTest, NodesBuiltWhileSetUpIsDeferredGetTheirVideoOnlyWhilePlaying)
{
    const size_t listed = videos()->Count();
    std::unique_ptr<VideoNode> node;
    {
        // Set-up is deferred only until the block ends. The node is declared outside it, so it
        // outlives the scope and is started under normal conditions.
        VideoNode::DeferSetupScope defer;
        EXPECT_TRUE(VideoNode::SetupDeferredOnThisThread());
        node = Load("");
    }
    EXPECT_FALSE(VideoNode::SetupDeferredOnThisThread());
    EXPECT_FALSE(node->HasVideo());
    EXPECT_EQ(videos()->Count(), listed);
    // Start makes the missing video first and then plays it, which is why the picture's width and
    // the hot spot are known only from here on.
    node->Start();
    EXPECT_TRUE(node->HasVideo());
    EXPECT_TRUE(node->video.IsPlaying());
    EXPECT_EQ(node->GetWidth(), 32);
    // Centred on its position like one set up at once.
    EXPECT_EQ(node->entity.hotSpotOffsetX, -16.0f);
    EXPECT_EQ(node->entity.hotSpotOffsetY, -16.0f);
    node->Stop();
    EXPECT_FALSE(node->HasVideo());
    // For a node built this way Stop gives the video up altogether, so the list is back to its old
    // length and the next Start has to make a new one.
    EXPECT_EQ(videos()->Count(), listed);
    // Played again from its beginning, it still runs its tasks at the end.
    node->Start();
    PlayToTheEnd();
    EXPECT_EQ(ran, std::vector<std::string> { "door_Complete" });
}

TEST_F(VideoNodeTest, SubtitlesAreDrawnInTheirBoxAndFollowTheVideo)
{
    // The subtitle file has the video's name with another ending and must be in place before the
    // node is loaded. Its one cue runs from 0 to 100 ms.
    Write("video/clip.srt", "1\n00:00:00,000 --> 00:00:00,100\nHELLO THERE\n");
    std::unique_ptr<VideoNode> node = Load("SubX=\"512\" SubY=\"600\" width=\"400\" height=\"40\" font=\"sans\" "
                                           "text_color=\"ff0000\" align=\"center\"");
    ASSERT_TRUE(node->video.HasSubtitles());
    node->Register();
    node->Start();
    clock.clock.Advance(10);
    videos()->Update();

    auto redInBox = [] {
        scenetest::Frame frame = scenetest::DrawLayers({ 3 });
        int red = 0;
        // SubX and SubY are the middle of the box: 400 x 40 around (512, 600) covers x from 312 to
        // 711 and y from 580 to 619. The video's own picture, around (100, 100), lies outside it
        // and cannot add to the count.
        for (int y = 580; y < 620; ++y)
            for (int x = 312; x < 712; ++x) {
                auto p = frame.At(x, y);
                // The limits leave room for letter edges that are blended with the background.
                red += (p[0] > 150 && p[1] < 80 && p[2] < 80) ? 1 : 0;
            }
        return red;
    };
    EXPECT_GT(redInBox(), 40);
    // The cue is over while the video still plays: the text goes.
    clock.clock.Advance(60);
    videos()->Update();
    clock.clock.Advance(60);
    videos()->Update();
    // By now 10 + 60 + 60 = 130 ms have passed: beyond the cue's 100 ms but well short of the
    // clip's 320 ms, so the text has gone because of its cue and not because the video ended.
    ASSERT_TRUE(node->video.IsPlaying());
    EXPECT_EQ(node->video.SubtitleText(), L"");
    EXPECT_EQ(redInBox(), 0);
}

} // namespace
