// Profiles in the running demo: Anna, on the hard difficulty in the players
// file, plays with the hard values from the start; a hint and a level
// change write her saved game with the score and the diary pages the quest
// unlocked, and the players file holds its checksum; a new player switched
// to plays with the game's own values again.
#include "tests/e2e/GameHarness.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/Document.h"
#include "quest/UserPlayersManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "widgets/Inventory.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using e2e::ProbeLine;

namespace fs = std::filesystem;

constexpr int kSceneShown = 30;
// Design points: the hint button, the quest hint's close button, the door.
constexpr int kHintX = 56, kHintY = 720;
constexpr int kCloseX = 512, kCloseY = 434;
constexpr int kDoorX = 180, kDoorY = 520;

// Logs the current player, the level, the diary and the settings a
// difficulty changes (-1: not set).
e2e::Action Report(const std::string& tag)
{
    return [=](e2e::Pass&) {
        VarDB* vars = VarDB::Instance();
        auto player = UserPlayersManager::Instance()->GetCurrentPlayer();
        std::string pages;
        for (const std::string& page : Document::DiaryInstance()->GetUnlockedPages())
            pages += page + ",";
        LogLine("probe: " + tag + " player " + (player ? Platform::Utf8FromWide(player->mName) : "none") + " level "
            + QULevelManager::Instance()->currentLevelId + " diary [" + pages + "] reload "
            + std::to_string(vars->GetInt("HintReloadTime", -1)) + " clicks "
            + std::to_string(vars->GetInt("PenaltyClickCount", -1)) + " |");
    };
}

TEST(Players, AnnaOnHardIsSavedWithHerDiaryAndANewPlayerPlaysOnTheBaseValues)
{
    auto box = std::make_shared<e2e::Sandbox>();
    const std::string save = box->SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml")
        << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" mId=\"Anna\" mActivePlayer=\"1\" "
           "mFullScreen=\"0\" mDifficultyLevel=\"resources/difficulties/hard.xml\"/></mPlayers></cPManager>\n";

    e2e::Game game(box);
    game.frameMs = 50;
    const int armedAt = kSceneShown + 20, closeAt = armedAt + 10, doorAt = closeAt + 10, switchAt = doorAt + 70;
    game.At(e2e::GameFrame(kSceneShown), Report("start"));
    game.At(e2e::GameFrame(armedAt), e2e::ClickDesign(kHintX, kHintY));
    game.At(e2e::GameFrame(closeAt), e2e::ClickDesign(kCloseX, kCloseY));
    game.At(e2e::GameFrame(doorAt - 1), e2e::UnlockTheValleysDoor());
    game.At(e2e::GameFrame(doorAt), e2e::ClickDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(switchAt - 1), Report("room"));
    // What the players window does for a new name.
    game.At(e2e::GameFrame(switchAt), [](e2e::Pass&) {
        LogLine(std::string("probe: added ") + (UserPlayersManager::Instance()->AddPlayer(L"Bob") ? "yes" : "no"));
        QUItemManager::Instance()->RestartGame("new", L"Bob");
    });
    game.At(e2e::GameFrame(switchAt + 40), Report("switched"));
    game.CloseAtGameFrame(switchAt + 41);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();

    EXPECT_NE(ProbeLine(log, "start").find("player Anna level scene1 diary [diary1,] reload 40 clicks 3 |"),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "room").find("player Anna level scene2 diary [diary1,diary4,] reload 40 clicks 3 |"),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "switched").find("player Bob level scene1 diary [diary1,] reload -1 clicks 6 |"),
        std::string::npos)
        << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "Loading document: diaryPages.xml Ok", "probe: start", "Game: Click item: Door",
                                      "probe: room", "probe: added yes", "probe: switched" }))
        << run.Describe();

    // Anna's game as it was when Bob took over.
    const std::string anna = run.SaveFile("Anna.xml");
    EXPECT_NE(anna.find("activeLevelID=\"scene2\""), std::string::npos) << anna;
    EXPECT_NE(anna.find("<Diary active=\"diary4\">\n            <page id=\"diary1\"/>\n            <page id=\"diary4\"/>"),
        std::string::npos)
        << anna;
    EXPECT_NE(anna.find("<index id=\"HintUsed\" value=\"1\"/>"), std::string::npos) << anna;

    tinyxml2::XMLDocument users;
    ASSERT_EQ(users.Parse(run.SaveFile("users.xml").c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* list = users.FirstChildElement("cPManager")->FirstChildElement("mPlayers");
    std::map<std::string, const tinyxml2::XMLElement*> entries;
    for (const tinyxml2::XMLElement* entry = list->FirstChildElement("Player"); entry;
         entry = entry->NextSiblingElement("Player"))
        entries[entry->Attribute("mName")] = entry;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries["Anna"]->IntAttribute("mSaveFileHash"), int32_t(SaveFileHash(anna)));
    EXPECT_STREQ(entries["Anna"]->Attribute("mDifficultyLevel"), "resources/difficulties/hard.xml");
    EXPECT_STREQ(entries["Anna"]->Attribute("mActivePlayer"), "0");
    EXPECT_STREQ(entries["Bob"]->Attribute("mActivePlayer"), "1");
    EXPECT_GT(entries["Anna"]->IntAttribute("mPlayTime"), 0);
}

} // namespace
