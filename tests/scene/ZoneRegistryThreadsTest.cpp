// The zoom-zone registry while the map preloader's worker loads and deletes
// cached maps with zones: the board steps, opens and asks about the zones
// of its own map meanwhile, and the cached maps' zones never take part.
// Needs no window (also built with ThreadSanitizer, tests/tsan).
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "scene/ComplexNode.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

TEST(ZoneRegistryThreads, CachedMapsComeAndGoWithTheirZonesWhileTheBoardStepsItsOwn)
{
    test::TempDir dir;
    SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
    VarDB::Instance()->Clear();
    VarDB::Instance()->SetInt("CashEnabled", 1);
    SetResourceSearchFolder("");
    const std::string zoneMap = dir.Write("zone.xml", "<map><nodes><node item_id=\"t_Background\" x=\"10\" y=\"10\" "
                                                      "z=\"0\"/><node item_id=\"Gem\" x=\"5\" y=\"5\" z=\"1\"/>"
                                                      "</nodes></map>");
    auto sceneWithZone = [&](const std::string& name, int layer) {
        return dir.Write(name + ".xml",
            "<map><nodes><node item_id=\"Door" + name + "\" x=\"100\" y=\"600\" z=\"1\" layer=\"1\"/>"
                "<zoomnode item_id=\"Zone" + name + "\" trigger=\"Door" + name + "\" file_map=\"" + zoneMap
                + "\" layer=\"" + std::to_string(layer) + "\"/></nodes></map>");
    };
    const std::string home = sceneWithZone("Home", 5);
    const std::string other = sceneWithZone("Other", 3);

    ComplexNodeManager::EnableMapZones();
    Owned<ComplexNodeManager> zonesMade;
    ComplexNodeManager* zones = &zonesMade.Make();
    // The board shows the map the level change takes.
    Owned<GameBoard> board;
    board.Make();
    board->gameMap = std::make_unique<LMap>();
    LMap& game = *board->gameMap;
    zones->port = ComplexNodePort();
    {
        MapPreloader preloader;
        preloader.Start();
        MapPreloader::Port().levelMapFile = [](const std::string& level) { return level; };
        ASSERT_TRUE(preloader.TakeMap(game, home));
        game.SetActive(true);
        ComplexNode* homeZone = zones->FindZone("ZoneHome");
        ASSERT_NE(homeZone, nullptr);

        int frame = 0;
        // Board frames, one after the other, until the worker has made the
        // cache hold that many maps (with a backstop far above the time it
        // needs).
        auto framesUntilCached = [&](size_t count) {
            const auto backstop = std::chrono::steady_clock::now() + test::kBackstop;
            for (; preloader.CachedMaps().size() != count && std::chrono::steady_clock::now() < backstop; ++frame) {
                if (frame % 10 == 0)
                    zones->SetZoneOpen("ZoneHome", frame % 20 == 0, "empty trigger");
                zones->Update();
                homeZone->Step(0.1f);
                EXPECT_FALSE(zones->IsZoneLayer(3, false));
                EXPECT_TRUE(zones->IsZoneLayer(5, false));
                zones->IsOutsideOpenZone(5, 10, 10);
                zones->SetNodeVisible("Gem", frame % 2 == 0);
                zones->GetOpenZoneName();
            }
            return preloader.CachedMaps().size() == count;
        };
        for (int round = 0; round < 20; ++round) {
            preloader.EnqueueLevel(other); // the worker loads it, with its zone
            ASSERT_TRUE(framesUntilCached(2));
            if (round == 0) {
                preloader.WaitIdle();
                ASSERT_NE(zones->FindZone("ZoneOther"), nullptr);
                EXPECT_FALSE(zones->IsZoneLayer(3, false));
            }
            preloader.PrefetchForLevel(""); // only the shown map is wanted: the other goes
            ASSERT_TRUE(framesUntilCached(1));
        }
        preloader.WaitIdle();
        EXPECT_EQ(zones->FindZone("ZoneOther"), nullptr);
        EXPECT_NE(zones->FindZone("ZoneHome"), nullptr);
        game.SetActive(false);
        game.Detach();
        preloader.Stop();
    }
    EXPECT_TRUE(zones->ZoneNames().empty()) << "the cache's maps took their zones with them";
    MapPreloader::Port() = MapPreloaderPort();
    ComplexNodeManager::DisableMapZones();
    zonesMade.Reset();
    test::RenewLog();
    VarDB::Instance()->Clear();
}

} // namespace
