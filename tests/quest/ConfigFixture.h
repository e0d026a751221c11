#pragma once

// A resources folder of its own with a parameters file, the configuration
// read and published, and the game log in it; needs nothing of the game
// but the publishing of the configuration, so that a program built on the
// interface layer alone can take it.
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SaveWriter.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "game/GamePorts.h"
#include "quest/SharedResources.h"
#include "tests/support/EngineObjects.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace questtest {

class ConfigFixture : public ::testing::Test {
protected:
    // What the game's owner makes with the engine object, for the windows
    // and texts a test shows.
    test::EngineObjects engineObjects;
    // The parameters file's entries, e.g. "<showText destID=\"nodeID\"/>".
    virtual std::string CommandParameters() { return "<showText destID=\"nodeID\" text=\"textID\"/>"; }
    // Publishes the configuration; a fixture with the game's owner has it
    // take the step.
    virtual void Publish(SharedResources& configuration) { PublishConfiguration(&configuration); }

    void SetUp() override
    {
        writer.Make();
        folder = dir.str() + "/res/";
        dir.Write("res/Setting.xml", "<SettingList/>");
        dir.Write("res/CommandsParameters.xml", "<CommandsList>" + CommandParameters() + "</CommandsList>");
        resources = std::make_unique<SharedResources>(folder, folder);
        Publish(*resources);
        resources->LoadConfig();
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
    }
    void TearDown() override
    {
        if (BaseResources::Instance() == resources.get())
            PublishConfiguration(nullptr);
        resources.reset();
        // The saves still on their way are written before the folder goes.
        writer.Reset();
        test::RenewLog();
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
    // The first element of a parsed text (kept in the fixture's document).
    const tinyxml2::XMLElement* Parse(const std::string& xml)
    {
        document = std::make_unique<tinyxml2::XMLDocument>();
        EXPECT_EQ(document->Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
        return document->RootElement();
    }

    test::TempDir dir;
    std::string folder;
    // The players' files' writer, which the game's owner makes.
    Owned<SaveWriter> writer;
    std::unique_ptr<SharedResources> resources;
    std::unique_ptr<tinyxml2::XMLDocument> document;
};

} // namespace questtest
