#pragma once

#include "quest/GamePort.h"

class BaseGUI;
class Inventory;
class WidgetMainInventory;

// Quest logic's way to the windows: the game's interface (the speaker, the
// pointer, the in-game window container) as the board hands it over, the
// main inventory bar as it registers, and the other windows by their names
// in the window manager. The board installs it (GameBoard::Init).
class WindowPort final : public GamePort {
public:
    static WindowPort& Instance();

    void Say(const std::string& textId, const std::string& sound, const std::string& voice, int kind) override;
    void ShowMessageBox(const std::wstring& text, bool exitOnConfirm) override;
    void QueueMessage(const std::string& messageId) override;
    void BlockInput(bool blocked) override;
    void PointerIsTheSystems(bool system) override;
    void ItemInHandReleased() override;
    bool PointerCentre(int& x, int& y) override;
    void InventoryChanged(bool itemAdded) override;
    void InventoryHeldOpen(bool held) override;
    void HintButtonPosition(int& x, int& y) override;
    void FlightStarted(const std::string& name) override;
    void FlightEnded(const std::string& name) override;
    void ItemTakesOff(const std::string& itemId) override;
    void ItemLanded(const std::string& itemId) override;
    bool ItemPlace(const std::string& itemId, int& left, int& top, int& right, int& bottom) override;
    void ItemDestination(const std::string& itemId, int& x, int& y) override;
    bool FlightsPending() override;
    void FlightsCleared() override;
    int ItemFlightLayer() override;
    int HintFlightLayer() override;
    void HintWanted() override;
    Node* HintNode(const std::string& name) override;
    HintFlightNodes HintFlight() override;
    void HintButtonSkips(bool skip) override;
    bool HintButtonArmed() override;
    void ReleaseHintButton() override;
    bool TaskListHasHint() override;
    void ClearTaskList() override;
    void SaveTaskList(tinyxml2::XMLElement& game) override;
    void LoadTaskList(const tinyxml2::XMLElement& game) override;
    void PlayerChanged() override;
    void GameLoading() override;
    void GameModeChanged(int mode) override;
    void LevelLeaving() override;
    bool ShowFoundItems(const std::vector<InventoryEntry>& found) override;
    void ReloadWindows() override;
    bool TutorialWindowsPresent() override;
    void ShowTutorialPages(std::shared_ptr<const std::vector<TutorialPage>> pages) override;
    void AskTutorial(const std::string& chapterId) override;
    bool TutorialQuestionShown() override;
    void StartAdditiveOverlay(Node* node) override;
    ENG_Entity2d* PlayCursor() override;
    MiniGameSkipDialog* SkipDialog() override;

    // The game's interface and its in-game window container (the board's);
    // the published container (Inventory::Instance) takes the items'
    // landings.
    BaseGUI* gui = nullptr;
    Inventory* windows = nullptr;
    // The main inventory bar, which registers itself when laid out.
    WidgetMainInventory* mainInventory = nullptr;
};
