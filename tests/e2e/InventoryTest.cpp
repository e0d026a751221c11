// Items in hand in the running demo: the lantern and the key are taken into
// the main inventory bar and leave the scene; a click on the key's slot
// takes it in hand and its picture follows the mouse; the door runs the
// key's task; the bar keeps its items over the level change; the book
// opened with the key is the third item of a two-slot bar, whose arrows
// scroll; a right click puts the item in hand back.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "engine/sound/SoundManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetMainInventory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The cover that hides the first level's entry has faded out by then.
constexpr int kSceneShown = 30;
// The bar's slots and arrows (design): the bar of 320 x 96 is anchored at
// the bottom at x 352; its second slot's centre is at (208, 48).
constexpr int kSlot1X = 352 + 208, kSlotY = 672 + 48;
constexpr int kLeftArrowX = 352 + 36, kRightArrowX = 352 + 284;
// A point of the bar's panel between the slots.
constexpr int kOnBarX = 352 + 160, kOnBarY = 672 + 80;

bool Heard(const std::string& sound)
{
    SoundManager* sounds = SoundManager::Instance();
    int error = 0;
    return audio::GetActivity(sounds->GetSoundHandle("Sound", sound)) == audio::kPlaying
        || sounds->GetSoundTime("Sound", sound, &error, true) > 0.0;
}

// What the player carries, holds and sees in the bar.
e2e::Action Report(const std::string& tag)
{
    return [=](e2e::Pass&) {
        QUItemManager* quest = QUItemManager::Instance();
        std::string line = "probe: " + tag + " inventory [";
        for (const InventoryEntry& entry : quest->primaryInventory)
            line += " " + entry.itemID;
        line += " ] hand [" + quest->activeItem + "]";
        Inventory* container = Inventory::Instance();
        if (WidgetMainInventory* bar = container ? container->mainInventory : nullptr) {
            line += " offset " + std::to_string(bar->scrollOffset) + " slots [";
            for (const auto& slot : bar->slots)
                line += " " + (slot->currentId.empty() ? std::string("-") : slot->currentId);
            line += " ]";
        }
        LMap* map = GameBoard::Instance()->gameMap.get();
        Node* key = map ? map->GetNode("Key") : nullptr;
        line += std::string(" key node ") + (key ? (key->visible ? "shown" : "hidden") : "absent");
        BaseGUI* gui = BaseGUI::Current();
        if (gui && gui->heldItem)
            line += " held at " + std::to_string(int(gui->heldItemCursor.x)) + ","
                + std::to_string(int(gui->heldItemCursor.y));
        line += Heard("item_set_active") ? " set_active heard" : "";
        line += Heard("item_reset_active") ? " reset_active heard" : "";
        LogLine(line);
    };
}

e2e::Action RightButton(bool down, int x, int y)
{
    return [=](e2e::Pass& pass) {
        auto [wx, wy] = e2e::DesignToWindow(1024, 768, x, y);
        pass.MouseMove(wx, wy);
        pass.MouseButton(SDL_BUTTON_RIGHT, down, wx, wy);
    };
}

std::string Probe(const std::vector<std::string>& log, const std::string& tag)
{
    for (const std::string& line : log)
        if (line.find("probe: " + tag + " ") != std::string::npos)
            return line.substr(line.find("probe: "));
    return {};
}

TEST(Inventory, TakenItemsGoToTheBarAreTakenInHandUsedScrolledAndDropped)
{
    constexpr int S = kSceneShown;
    e2e::Game game;
    // In this copy the key stays in the bag after opening the book: three
    // things for the bar's two slots.
    std::string room = test::ReadFile(test::ResourcesPath("quitem/scene2_item.xml"));
    const std::string keyLeaves = "<task taskID=\"removeItem\" destID=\"Key\" sourceID=\"Key\"/>";
    const size_t at = room.find(keyLeaves);
    ASSERT_NE(at, std::string::npos);
    room.erase(at, keyLeaves.size());
    game.Box().WriteResource("quitem/scene2_item.xml", room);
    // The lantern: lit, looked at, taken; then the stone over the key is
    // pushed aside (it slides for 0.8 s) and the key taken.
    game.At(e2e::GameFrame(S + 1), e2e::ClickDesign(360, 640));
    game.At(e2e::GameFrame(S + 6), e2e::ClickDesign(360, 640));
    game.At(e2e::GameFrame(S + 12), e2e::ClickDesign(360, 640));
    game.At(e2e::GameFrame(S + 14), e2e::ClickDesign(860, 712));
    game.At(e2e::GameFrame(S + 60), e2e::ClickDesign(860, 712));
    game.At(e2e::GameFrame(S + 120), e2e::MoveDesign(kOnBarX, kOnBarY));
    game.At(e2e::GameFrame(S + 130), Report("taken"));
    game.At(e2e::GameFrame(S + 130), e2e::Capture("taken"));
    // The key's slot: in hand; the picture follows the mouse.
    game.At(e2e::GameFrame(S + 131), e2e::ClickDesign(kSlot1X, kSlotY));
    game.At(e2e::GameFrame(S + 133), Report("in hand"));
    game.At(e2e::GameFrame(S + 136), e2e::MoveDesign(300, 420));
    game.At(e2e::GameFrame(S + 140), Report("held"));
    game.At(e2e::GameFrame(S + 140), e2e::Capture("held"));
    // The door with the key: its task, the key back, the second scene.
    game.At(e2e::GameFrame(S + 141), e2e::ClickDesign(180, 560));
    game.At(e2e::GameFrame(S + 220), Report("scene2"));
    // The key in hand again opens the book, which is taken too.
    game.At(e2e::GameFrame(S + 221), e2e::MoveDesign(kOnBarX, kOnBarY));
    game.At(e2e::GameFrame(S + 240), e2e::ClickDesign(kSlot1X, kSlotY));
    game.At(e2e::GameFrame(S + 245), e2e::ClickDesign(240, 400));
    game.At(e2e::GameFrame(S + 320), Report("book"));
    // A right click puts the key back.
    game.At(e2e::GameFrame(S + 321), RightButton(true, 700, 300));
    game.At(e2e::GameFrame(S + 322), RightButton(false, 700, 300));
    game.At(e2e::GameFrame(S + 326), Report("dropped"));
    // Three items in two slots: the arrows scroll.
    game.At(e2e::GameFrame(S + 400), e2e::MoveDesign(kOnBarX, kOnBarY));
    game.At(e2e::GameFrame(S + 470), Report("before scroll"));
    game.At(e2e::GameFrame(S + 471), e2e::ClickDesign(kLeftArrowX, kSlotY));
    game.At(e2e::GameFrame(S + 475), Report("scrolled left"));
    game.At(e2e::GameFrame(S + 475), e2e::Capture("scrolled"));
    game.At(e2e::GameFrame(S + 476), e2e::ClickDesign(kRightArrowX, kSlotY));
    game.At(e2e::GameFrame(S + 480), Report("scrolled right"));
    game.CloseAtGameFrame(S + 481);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();

    EXPECT_NE(Probe(log, "taken").find("inventory [ Lantern Key ] hand [] offset 0 slots [ Lantern Key ] key node hidden"),
        std::string::npos)
        << run.GameLogText();
    EXPECT_NE(Probe(log, "in hand").find("hand [Key]"), std::string::npos) << Probe(log, "in hand");
    EXPECT_NE(Probe(log, "in hand").find("set_active heard"), std::string::npos) << Probe(log, "in hand");
    EXPECT_NE(Probe(log, "held").find("held at 300,"), std::string::npos) << Probe(log, "held");
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Door", "Door: the key turns in the lock", " Load Level Map scene2" }))
        << run.GameLogText();
    EXPECT_NE(Probe(log, "scene2").find("inventory [ Lantern Key ] hand []"), std::string::npos) << Probe(log, "scene2");
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Book", "Book: opened with the key" })) << run.GameLogText();
    EXPECT_NE(Probe(log, "book").find("inventory [ Lantern Key Book ] hand [Key] offset 1 slots [ Key Book ]"),
        std::string::npos)
        << Probe(log, "book");
    EXPECT_NE(Probe(log, "dropped").find("hand []"), std::string::npos) << Probe(log, "dropped");
    EXPECT_NE(Probe(log, "dropped").find("reset_active heard"), std::string::npos) << Probe(log, "dropped");
    EXPECT_NE(Probe(log, "scrolled left").find("offset 0 slots [ Lantern Key ]"), std::string::npos)
        << Probe(log, "scrolled left");
    EXPECT_NE(Probe(log, "scrolled right").find("offset 1 slots [ Key Book ]"), std::string::npos)
        << Probe(log, "scrolled right");

    for (const char* name : { "taken", "held", "scrolled" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("inventory_") + name);
    }
    // The held key hangs under the pointer: its gold is there, and the
    // key's slot shows its shadow.
    e2e::Image held = run.Frame("held");
    bool gold = false;
    for (int dy = 0; dy < 60 && !gold; dy += 2)
        for (int dx = -30; dx <= 30 && !gold; dx += 2) {
            auto p = held.AtDesign(300 + dx, 420 + dy);
            gold = p[0] > 150 && p[1] > 110 && p[2] < 110;
        }
    EXPECT_TRUE(gold) << "no key picture under the pointer";
}

} // namespace
