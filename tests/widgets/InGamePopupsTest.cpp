// The information map's placement, the minigame frame's info page, the
// found-item picture's name, the skip dialog's answers and the story page's
// skip and menu buttons.
#include "tests/widgets/HintAndTasksSupport.h"

#include "engine/gui/GUIButton.h"
#include "minigames/MiniGame.h"
#include "scene/GameModes.h"
#include "quest/QULevelManager.h"
#include "scene/LMap.h"
#include "widgets/InGamePopups.h"

namespace {

class InGamePopupsTest : public widgettest::HintAndTasksTest {
protected:
    void TearDown() override
    {
        MiniGame::SetSkipDialog(nullptr);
        HintAndTasksTest::TearDown();
    }
    KTGUI::GUIButtonEx* Button(WidgetBaseMap& window, const std::string& name)
    {
        for (KTGUI::GUIElement* element : window.elements)
            if (element->name == name)
                return dynamic_cast<KTGUI::GUIButtonEx*>(element);
        return nullptr;
    }
};

TEST(FoundPictureName, FindGoesBeforeTheLastDotsExtension)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "items/key.png", "items/key_find.png" },
        { "items/key.jpeg", "items/key_find.jpeg" },
        { "items/key", "items/key_find" },
        { "k.x", "k_find.x" },
        { "a", "a_find" },
        { "", "_find" },
        { "my.items/key", "my.items/key_find" },
        { "res\\v1.2\\key", "res\\v1.2\\key_find" },
    };
    for (const auto& [file, expected] : cases)
        EXPECT_EQ(FoundPictureName(file), expected) << file;
}

TEST(InformationMapPlacement, TheWindowFitsThePageAndItsCloseButtonAndIsCentred)
{
    // A 600 x 400 frame placed anywhere and a 40 x 30 close button.
    InformationMapPlacement place = PlaceInformationMap({ { "MainFrame", 900.0f, 900.0f, 600, 400 } }, 40, 30);
    EXPECT_TRUE(place.resized);
    EXPECT_EQ(place.width, 640);
    EXPECT_EQ(place.height, 400);
    EXPECT_EQ(place.moveX, 192);
    EXPECT_EQ(place.moveY, 184);
    EXPECT_EQ(place.closeCentreX, 620);
    EXPECT_EQ(place.closeCentreY, 15);
    EXPECT_EQ(place.cameraX, 320);
    EXPECT_EQ(place.cameraY, 200);

    // Another picture reaching out of the frame widens the box around its
    // position; an empty page keeps the window's size.
    place = PlaceInformationMap({ { "MainFrame", 0, 0, 600, 400 }, { "stamp", 650.0f, 100.0f, 100, 40 } }, 40, 30);
    EXPECT_EQ(place.width, 740);
    EXPECT_FALSE(PlaceInformationMap({}, 0, 30).resized);
}

TEST_F(InGamePopupsTest, TheSkipDialogSaysYesOnlyThroughButtonYes)
{
    auto* dialog = Build<WidgetMiniGameDialog>("WindowMiniGameDialog",
        "<control item_id=\"ButtonClose\" x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>"
        "<control item_id=\"ButtonNo\" x=\"50\" y=\"10\" width=\"20\" height=\"20\"/>"
        "<control item_id=\"ButtonYes\" x=\"90\" y=\"10\" width=\"20\" height=\"20\"/>");
    ASSERT_NE(Button(*dialog, "ButtonYes"), nullptr);
    MiniGameSkipDialog& skip = *dialog;
    struct Case {
        const char* how;
        bool answer;
    };
    for (const Case& c : { Case { "ButtonClose", false }, Case { "ButtonNo", false }, Case { "Escape", false },
             Case { "ButtonYes", true } }) {
        dialog->answer = true;
        skip.Prepare();
        EXPECT_FALSE(skip.Answer()) << c.how;
        EXPECT_EQ(Button(*dialog, "ButtonClose")->show, 0);
        EXPECT_EQ(Button(*dialog, "ButtonYes")->show, 1);
        skip.RequestShowDialog();
        dialog->ShowNow();
        EXPECT_TRUE(skip.IsDialogShown()) << c.how;
        if (std::string(c.how) == "Escape") {
            EXPECT_TRUE(WidgetManager::Instance()->HandleEscape());
        } else {
            dialog->OnControlClick(Button(*dialog, c.how), 0, 0, 0);
        }
        Frame(*dialog, 10);
        EXPECT_EQ(skip.Answer(), c.answer) << c.how;
        EXPECT_FALSE(skip.IsDialogShown()) << c.how;
    }
}

// A story page: the full-screen skip button and the menu button above it in
// the top right corner. The menu button opens the pause menu and nothing
// else, the skip button goes back; a page without a back level shows the
// menu button alone, as its way on, and a page that follows another keeps
// to its own level.
TEST_F(InGamePopupsTest, AStoryPagesMenuButtonOpensThePauseMenuAndOnlyTheSkipButtonGoesBack)
{
    // "letter" goes back to a level the list does not know: the skip asks
    // for it and no level is loaded.
    QULevelManager* levels = QULevelManager::Instance();
    levels->levels["letter"] = std::make_unique<QULevel>();
    levels->levels["letter"]->levelBackID = "ending";
    auto* pause = Build<WidgetBaseMap>("WindowPauseMenu", "");
    pause->HideNow();
    auto* story = Build<WidgetButtonBackStory>("Story",
        "<control item_id=\"ButtonSkipStory\" x=\"512\" y=\"384\" width=\"1024\" height=\"768\"/>"
        "<control item_id=\"ButtonMenu\" x=\"968\" y=\"56\" width=\"64\" height=\"64\"/>");
    story->HideNow();
    EXPECT_EQ(story->width, 1024);
    EXPECT_EQ(story->height, 768);
    KTGUI::GUIButtonEx* skip = Button(*story, "ButtonSkipStory");
    ASSERT_NE(skip, nullptr);
    ASSERT_NE(Button(*story, "ButtonMenu"), nullptr);
    // A press and a release at a point of the window, as the game's frames
    // deliver them.
    auto click = [&](int x, int y) {
        input.mouse[EngineMouse::Left].pressed = 1;
        story->Update(x, y, true);
        input.mouse[EngineMouse::Left].pressed = 0;
        input.mouse[EngineMouse::Left].released = 1;
        story->Update(x, y, true);
        input.mouse[EngineMouse::Left].released = 0;
    };
    for (const char* level : { "letter", "bonus2" }) {
        SCOPED_TRACE(level);
        const bool back = std::string(level) == "letter";
        levels->currentLevelId = level;
        quest->backRequestGuard.clear();
        story->ShowNow();
        EXPECT_TRUE(story->shown) << "the page shows with or without a back level";
        EXPECT_EQ(bool(skip->show), back);

        click(968, 56);
        EXPECT_TRUE(pause->shownRequest) << "the menu button opens the pause menu";
        EXPECT_TRUE(story->shownRequest) << "and does not skip";
        EXPECT_EQ(quest->backRequestGuard, "");
        pause->HideNow();

        click(512, 600);
        EXPECT_FALSE(pause->shownRequest);
        EXPECT_EQ(story->shownRequest, !back) << "the skip button goes back where there is a back level";
        EXPECT_EQ(quest->backRequestGuard, back ? "ending" : "");
        story->HideNow();
    }

    // One story page after another without the window shown anew: the skip
    // button follows the level it is on.
    levels->currentLevelId = "letter";
    story->ShowNow();
    ASSERT_TRUE(skip->show);
    levels->currentLevelId = "bonus2";
    Frame(*story, 10);
    EXPECT_FALSE(skip->show);
    EXPECT_TRUE(story->shown);
}

TEST_F(InGamePopupsTest, TheMinigameFrameReadsTheLevelsInfoPageAndDropsItWhenHidden)
{
    dir.Write("maps/MGinfo/MGTag.xml", "<map><nodes><node item_id=\"Help\" x=\"5\" y=\"5\"/></nodes></map>");
    QULevelManager::Instance()->currentLevelId = "MGTag";
    auto* frame = Build<WidgetMiniGame>("Minigame",
        "<control item_id=\"ButtonInfo\" x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>");
    EXPECT_EQ(frame->InfoMapPath(), dir.str() + "/maps/MGinfo/MGTag.xml");
    frame->LoadInfoMap();
    EXPECT_EQ(frame->infoMap->GetNode("Help"), nullptr) << "read only for a minigame level";
    quest->gameMode = GameMode::Mini;
    frame->LoadInfoMap();
    ASSERT_NE(frame->infoMap->GetNode("Help"), nullptr);
    EXPECT_EQ(frame->infoMap->GetNode("Help")->layer, frame->layer) << "drawn inside the frame";

    frame->HideNow();
    EXPECT_EQ(frame->infoMap->GetNode("Help"), nullptr);
    frame->ShowNow();
    EXPECT_EQ(frame->infoMap->GetNode("Help"), nullptr) << "shown again without a reset: no page";
}

} // namespace
