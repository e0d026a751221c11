#pragma once

// A resources folder of its own with a parameters file, the game log in it,
// and quest logic torn down after each test.
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"

#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "quest/SharedResources.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "tests/support/TestSupport.h"
#include "widgets/WindowPort.h"
#include "quest/GameMoments.h"
#include "game/GamePorts.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace questtest {

// A moment as one line, for comparing what a subscriber heard.
inline std::string MomentLine(const GameMoment& moment)
{
    using moment::Flight;
    struct Line {
        std::string operator()(const moment::LevelLeaving&) const { return "level leaving"; }
        std::string operator()(const moment::InventoryChanged& m) const
        {
            return m.itemAdded ? "inventory added" : "inventory changed";
        }
        std::string operator()(const moment::ItemInHandReleased&) const { return "hand released"; }
        std::string operator()(const moment::InventoryHeldOpen& m) const
        {
            return m.held ? "inventory held" : "inventory let go";
        }
        std::string operator()(const moment::FlightStarted& m) const
        {
            return (m.kind == Flight::Hint ? "hint flight " : "flight ") + m.name;
        }
        std::string operator()(const moment::FlightLanded& m) const
        {
            return (m.kind == Flight::Hint ? "hint landed " : "landed ") + m.name;
        }
        std::string operator()(const moment::FlightsCleared&) const { return "flights cleared"; }
        std::string operator()(const moment::GameModeChanged& m) const { return "mode " + std::to_string(m.mode); }
        std::string operator()(const moment::HintButtonSkips& m) const { return m.skip ? "hint skips" : "hint hints"; }
        std::string operator()(const moment::HintWanted&) const { return "hint wanted"; }
        std::string operator()(const moment::InputBlocked& m) const
        {
            return m.blocked ? "input blocked" : "input free";
        }
        std::string operator()(const moment::PointerChosen& m) const
        {
            return m.system ? "system pointer" : "game pointer";
        }
        std::string operator()(const moment::PlayerChanged&) const { return "player changed"; }
        std::string operator()(const moment::GameLoading&) const { return "loading"; }
        std::string operator()(const moment::TaskListCleared&) const { return "task list cleared"; }
        std::string operator()(const moment::TaskListRead&) const { return "task list read"; }
        std::string operator()(const moment::FilesReloaded&) const { return "files reloaded"; }
    };
    return std::visit(Line {}, moment);
}

class QuestFixture : public ::testing::Test {
protected:
    // The parameters file's entries, e.g. "<showText destID=\"nodeID\"/>".
    virtual std::string CommandParameters() { return "<showText destID=\"nodeID\" text=\"textID\"/>"; }

    void SetUp() override
    {
        folder = dir.str() + "/res/";
        dir.Write("res/Setting.xml", "<SettingList/>");
        dir.Write("res/CommandsParameters.xml", "<CommandsList>" + CommandParameters() + "</CommandsList>");
        resources = std::make_unique<SharedResources>(folder, folder);
        PublishConfiguration(resources.get());
        resources->LoadConfig();
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        InstallQuestPorts(nullptr, nullptr);
    }
    void TearDown() override
    {
        for (void (*remove)() : { &GameBoard::DeleteInstance, &QUItemManager::DeleteInstance,
                 &QULevelManager::DeleteInstance, &ComplexNodeManager::DeleteInstance, &TimerManager::DeleteInstance,
                 &UTFTextMap::DeleteInstance })
            remove();
        TaskScripts().createCall = nullptr;
        UninstallQuestPorts();
        PublishConfiguration(nullptr);
        resources.reset();
        SystemDebug::DeleteInstance();
        VarDB::Instance()->Clear();
        SetResourcesFolder("resources/");
    }

    std::string Write(const std::string& relative, const std::string& content)
    {
        return dir.Write("res/" + relative, content);
    }
    std::vector<std::string> LogLines() { return test::ReadLines(dir.str() + "/sysdebug.log"); }
    std::vector<std::string> Warnings()
    {
        std::vector<std::string> out;
        for (const std::string& line : LogLines())
            if (size_t at = line.find("!Warning: "); at != std::string::npos)
                out.push_back(line.substr(at + 10));
        return out;
    }
    bool Warned(const std::string& text)
    {
        std::vector<std::string> warnings = Warnings();
        return std::find(warnings.begin(), warnings.end(), text) != warnings.end();
    }
    bool Logged(const std::string& part)
    {
        for (const std::string& line : LogLines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    QUItemManager* LoadGame(const std::string& levels)
    {
        QUItemManager* quest = QUItemManager::Instance();
        quest->Init(Write("quitem/LevelList.xml", "<LevelList>" + levels + "</LevelList>"));
        return quest;
    }
    // The first element of a parsed text (kept in the fixture's document).
    const tinyxml2::XMLElement* Parse(const std::string& xml)
    {
        document = std::make_unique<tinyxml2::XMLDocument>();
        EXPECT_EQ(document->Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
        return document->RootElement();
    }

    test::TempDir dir;
    std::string folder;
    std::unique_ptr<SharedResources> resources;
    std::unique_ptr<tinyxml2::XMLDocument> document;
};

} // namespace questtest
