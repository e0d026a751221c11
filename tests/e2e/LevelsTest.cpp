// Levels and the saved game in the running demo, with a player "Ann": the
// door leads into the keeper's room with its own music, Ann's saved game
// names the room, a second run resumes there and the back action returns
// to the valley; the first-visit line comes once; a hand-edited save is set
// aside for a fresh start; a save that cannot be written leaves the old
// file whole. A game resumed in a puzzle enters it once: its frame reads
// the puzzle's information page once.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "engine/sound/SoundManager.h"
#include "quest/UserPlayersManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using e2e::ProbeLine;

namespace fs = std::filesystem;

// The cover that hides the first level's entry has faded out by then.
constexpr int kSceneShown = 30;
// The door of the valley (design point).
constexpr int kDoorX = 180, kDoorY = 520;

void WriteAnn(e2e::Sandbox& box)
{
    const std::string save = box.SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml")
        << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Ann\" mId=\"Ann\" mActivePlayer=\"1\" "
           "mFullScreen=\"0\"/></mPlayers></cPManager>\n";
}

// Logs the current level and whether each music stream plays.
e2e::Action ReportLevel(const std::string& tag)
{
    return [=](e2e::Pass&) {
        std::string line = "probe: " + tag + " level " + QULevelManager::Instance()->currentLevelId;
        SoundManager* sounds = SoundManager::Instance();
        for (const char* music : { "theme1", "theme2" })
            line += std::string(" ") + music + (sounds->IsSoundPlaying("Music", music) ? " plays" : " silent");
        LogLine(line);
    };
}

TEST(Levels, TheDoorLeadsIntoTheRoomAndASecondRunResumesThereAndGoesBack)
{
    auto box = std::make_shared<e2e::Sandbox>();
    WriteAnn(*box);
    {
        e2e::Game game(box);
        game.At(e2e::GameFrame(kSceneShown), ReportLevel("valley"));
        game.At(e2e::GameFrame(1), e2e::UnlockTheValleysDoor());
        game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(kDoorX, kDoorY));
        game.At(e2e::GameFrame(kSceneShown + 60), ReportLevel("room"));
        game.CloseAtGameFrame(kSceneShown + 61);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        std::vector<std::string> log = run.GameLog();
        EXPECT_TRUE(e2e::InOrder(log, { " Load Level Map scene1", "scene1: entered", "probe: valley level scene1",
                                          "Game: Click item: Door", " Load Level Map scene2", "scene2: entered",
                                          "probe: room level scene2" }))
            << run.Describe();
        EXPECT_NE(ProbeLine(log, "valley").find("theme1 plays theme2 silent"), std::string::npos) << run.Describe();
        EXPECT_NE(ProbeLine(log, "room").find("theme1 silent theme2 plays"), std::string::npos) << run.Describe();
        EXPECT_EQ(e2e::CountLines(log, "scene1: first visit"), 1) << run.Describe();
        EXPECT_EQ(e2e::CountLines(log, "scene2: first visit"), 1) << run.Describe();
        const std::string saved = run.SaveFile("Ann.xml");
        EXPECT_NE(saved.find("<game id=\"normal\" activeLevelID=\"scene2\">"), std::string::npos) << saved;
        EXPECT_NE(run.SaveFile("users.xml").find("mSaveFileHash=\"" + std::to_string(int32_t(SaveFileHash(saved)))),
            std::string::npos)
            << run.SaveFile("users.xml");
    }
    {
        // The back action twice while the cover comes down: one change.
        e2e::Game game(box);
        game.At(e2e::GameFrame(kSceneShown), ReportLevel("resumed"));
        game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
            QUItemManager::Instance()->GoBackLevel();
            QUItemManager::Instance()->GoBackLevel();
        });
        game.At(e2e::GameFrame(kSceneShown + 2), [](e2e::Pass&) { QUItemManager::Instance()->GoBackLevel(); });
        game.At(e2e::GameFrame(kSceneShown + 60), ReportLevel("back"));
        game.CloseAtGameFrame(kSceneShown + 61);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        std::vector<std::string> log = run.GameLog();
        EXPECT_TRUE(e2e::InOrder(log, { " Load Level Map scene2", "probe: resumed level scene2",
                                          "Game: QUItemManager: Load level: scene2", " Load Level Map scene1",
                                          "probe: back level scene1" }))
            << run.Describe();
        EXPECT_EQ(e2e::CountLines(log, " Load Level Map scene1"), 1) << run.Describe();
        EXPECT_NE(ProbeLine(log, "back").find("theme1 plays theme2 silent"), std::string::npos) << run.Describe();
        // Both levels were visited before: no first-visit line this time.
        EXPECT_EQ(e2e::CountLines(log, "first visit"), 0) << run.Describe();
        EXPECT_NE(run.SaveFile("Ann.xml").find("activeLevelID=\"scene1\""), std::string::npos);
    }
}

TEST(Levels, AGameResumedInAPuzzleEntersItOnce)
{
    auto box = std::make_shared<e2e::Sandbox>();
    WriteAnn(*box);
    {
        e2e::Game game(box);
        game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
            QUTask task;
            task.taskID = "loadLevel";
            task.text = "MGBlocks";
            QUItemManager::Instance()->RunEffectTask(task, false);
        });
        game.CloseAtGameFrame(kSceneShown + 60);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        ASSERT_NE(run.SaveFile("Ann.xml").find("activeLevelID=\"MGBlocks\""), std::string::npos);
        EXPECT_EQ(e2e::CountLines(run.GameLog(), "MGinfo/MGBlocks.xml"), 1) << run.GameLogText();
    }
    e2e::Game game(box);
    game.CloseAtGameFrame(kSceneShown);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { " Load Level Map MGBlocks", "Game: Loading map file: " })) << run.GameLogText();
    EXPECT_EQ(e2e::CountLines(log, "MGinfo/MGBlocks.xml"), 1) << run.GameLogText();
}

TEST(Levels, AHandEditedSaveIsSetAsideAndTheGameStartsAfresh)
{
    auto box = std::make_shared<e2e::Sandbox>();
    WriteAnn(*box);
    {
        e2e::Game game(box);
        game.At(e2e::GameFrame(1), e2e::UnlockTheValleysDoor());
        game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(kDoorX, kDoorY));
        game.CloseAtGameFrame(kSceneShown + 60);
        ASSERT_EQ(game.Run().exitCode, 0);
    }
    const std::string save = box->SaveFolder() + "Ann.xml";
    std::string edited = test::ReadFile(save);
    ASSERT_NE(edited.find("activeLevelID=\"scene2\""), std::string::npos);
    edited.replace(edited.find("<Levels>"), 8, "<Levels> ");
    std::ofstream(save, std::ios::trunc) << edited;
    {
        e2e::Game game(box);
        game.At(e2e::GameFrame(kSceneShown), ReportLevel("fresh"));
        game.CloseAtGameFrame(kSceneShown + 1);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        std::vector<std::string> log = run.GameLog();
        EXPECT_TRUE(e2e::InOrder(log, { "!Warning: User save file is broken", " Load Level Map scene1",
                                          "probe: fresh level scene1" }))
            << run.Describe();
        EXPECT_EQ(e2e::CountLines(log, " Load Level Map scene2"), 0) << run.Describe();
        EXPECT_EQ(test::ReadFile(save + ".broken"), edited);
        EXPECT_NE(test::ReadFile(save).find("activeLevelID=\"scene1\""), std::string::npos);
        EXPECT_EQ(e2e::CountLines(log, "scene1: first visit"), 1) << run.Describe();
    }
}

TEST(Levels, ASaveThatCannotBeWrittenLeavesTheOldFileWhole)
{
    auto box = std::make_shared<e2e::Sandbox>();
    WriteAnn(*box);
    {
        e2e::Game game(box);
        game.CloseAtGameFrame(kSceneShown);
        ASSERT_EQ(game.Run().exitCode, 0);
    }
    const std::string save = box->SaveFolder() + "Ann.xml";
    const std::string before = test::ReadFile(save);
    ASSERT_NE(before.find("activeLevelID=\"scene1\""), std::string::npos);
    // The save's temporary file's name is taken by a folder: no write can
    // succeed, whoever runs the test (a read-only folder does not stop root).
    fs::create_directories(save + ".new.tmp");
    {
        e2e::Game game(box);
        // The player is told the game could not be saved, and closes the
        // message with its OK before clicking the door.
        game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass& pass) {
            auto* box = dynamic_cast<WidgetDialogBox*>(WidgetManager::Instance()->FindWidget("WindowMessageBox"));
            WidgetRect rect;
            if (box && box->shown && box->GetItemRect("ButtonOk", rect))
                e2e::ClickDesign((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)(pass);
            else
                LogLine("probe: no message box");
        });
        game.At(e2e::GameFrame(kSceneShown + 29), e2e::UnlockTheValleysDoor());
        game.At(e2e::GameFrame(kSceneShown + 30), e2e::ClickDesign(kDoorX, kDoorY));
        game.At(e2e::GameFrame(kSceneShown + 90), ReportLevel("room"));
        game.CloseAtGameFrame(kSceneShown + 91);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        std::vector<std::string> log = run.GameLog();
        EXPECT_GT(e2e::CountLines(log, "!Warning: Game: the game could not be saved to " + save), 0) << run.Describe();
        EXPECT_EQ(e2e::CountLines(log, "probe: no message box"), 0) << run.Describe();
        // The level change still happens, from the state in memory.
        EXPECT_NE(ProbeLine(log, "room").find("level scene2"), std::string::npos) << run.Describe();
    }
    EXPECT_EQ(test::ReadFile(save), before);
    EXPECT_NE(test::ReadFile(box->SaveFolder() + "users.xml").find("mSaveFileHash=\"" +
                  std::to_string(int32_t(SaveFileHash(before)))),
        std::string::npos);
}

// Every level of the demo has its music: the attic its own, each puzzle the
// puzzles' music, and the gallery its room's theme again.
TEST(Levels, TheAtticAndThePuzzlesPlayTheirOwnMusic)
{
    auto box = std::make_shared<e2e::Sandbox>();
    WriteAnn(*box);
    e2e::Game game(box);
    auto probe = [](const std::string& tag) {
        return [tag](e2e::Pass&) {
            std::string playing;
            SoundManager* sounds = SoundManager::Instance();
            for (const char* music : { "theme1", "theme2", "attic", "puzzles" })
                if (sounds->IsSoundPlaying("Music", music))
                    playing += std::string(" ") + music;
            LogLine("probe: " + tag + " in " + QULevelManager::Instance()->currentLevelId + " music" + playing + " |");
        };
    };
    const std::vector<std::string> levels = { "attic", "MGLens", "PuzzleGallery", "MGPentamino" };
    for (size_t i = 0; i < levels.size(); ++i) {
        const int at = kSceneShown + int(i) * 80;
        game.At(e2e::GameFrame(at), [level = levels[i]](e2e::Pass&) {
            QUTask task;
            task.taskID = "loadLevel";
            task.text = level;
            QUItemManager::Instance()->RunEffectTask(task, false);
        });
        game.At(e2e::GameFrame(at + 75), probe(levels[i]));
    }
    game.CloseAtGameFrame(kSceneShown + int(levels.size()) * 80);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(run.GameLog(), { "probe: attic in attic music attic |",
                                                "probe: MGLens in MGLens music puzzles |",
                                                "probe: PuzzleGallery in PuzzleGallery music theme2 |",
                                                "probe: MGPentamino in MGPentamino music puzzles |" }))
        << run.Describe();
}

} // namespace
