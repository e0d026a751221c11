/*
 * Implements both ports with objects that show nothing and keep no state, so quest logic can call
 * a port when no windows answer. Questions get false, null or an empty result, and announcements
 * are dropped.
 */
#include "quest/GamePort.h"

namespace {

class SilentPort final : public GamePort {
public:
    void Say(const std::string&, const std::string&, const std::string&, int) override {}
    void ShowMessageBox(const std::wstring&, bool) override {}
    void QueueMessage(const std::string&) override {}
    // Sets both coordinates even though it answers false, unlike HintButtonPosition, which leaves
    // the caller's values as they were.
    bool PointerCentre(int& x, int& y) override
    {
        x = y = 0;
        return false;
    }
    void HintButtonPosition(int&, int&) override {}
    void ItemInHandReleased() override {}
    Node* HintNode(const std::string&) override { return nullptr; }
    HintFlightNodes HintFlight() override { return {}; }
    bool HintButtonArmed() override { return false; }
    void ReleaseHintButton() override {}
    bool ShowFoundItems(const std::vector<InventoryEntry>&) override { return false; }
    bool TutorialWindowsPresent() override { return false; }
    void ShowTutorialPages(std::shared_ptr<const std::vector<TutorialPage>>) override {}
    void AskTutorial(const std::string&) override {}
    bool TutorialQuestionShown() override { return false; }
    void StartAdditiveOverlay(Node*) override {}
    ENG_Entity2d* PlayCursor() override { return nullptr; }
    MiniGameSkipDialog* SkipDialog() override { return nullptr; }
};

class SilentInventory final : public InventoryPort {
public:
    // With false, FlyItemManager::Start skips its pointer test and the flight is not cut short.
    bool ItemPlace(const std::string&, int&, int&, int&, int&) override { return false; }
    // Writes nothing, so the caller's initial values stand: Start passes 0 and 0, and a flight
    // from (300, 400) heads for (0, 0).
    void ItemDestination(const std::string&, int&, int&) override {}
    int ItemFlightLayer() override { return 13; }
    void FlightStarted(const std::string&, bool) override {}
    void FlightLanded(const std::string&, bool) override {}
    void FlightsCleared() override {}
    void InventoryChanged(const std::vector<InventoryEntry>&) override {}
    void InventoryHeldOpen(bool) override {}
};

} // namespace

GamePort& GamePort::Silent()
{
    // Made on the first call and shared by every later one.
    static SilentPort silent;
    return silent;
}

InventoryPort& InventoryPort::Silent()
{
    static SilentInventory silent;
    return silent;
}
