#pragma once

#include "app/SingletonTemplate.h"
#include "quest/GameMoments.h"
#include "quest/GamePort.h"

class BaseGUI;
class Inventory;

// Quest logic's way to the windows: the game's interface (the speaker, the
// pointer, the in-game window container) as the board hands it over, and
// the other windows by their names in the window manager. The board
// installs it (GameBoard::Init), and the game brings it the game's moments
// (Take). The game's owner makes it with the quest ports and publishes it
// while it stands. The items' flights and the main bar's list are not its
// part: the in-game window container answers those itself (InventoryPort).
class WindowPort final : public GamePort, public PublishedInstance<WindowPort> {
public:

    void Say(const std::string& textId, const std::string& sound, const std::string& voice, int kind) override;
    void ShowMessageBox(const std::wstring& text, bool exitOnConfirm) override;
    void QueueMessage(const std::string& messageId) override;
    bool PointerCentre(int& x, int& y) override;
    void HintButtonPosition(int& x, int& y) override;
    void ItemInHandReleased() override;
    Node* HintNode(const std::string& name) override;
    HintFlightNodes HintFlight() override;
    bool HintButtonArmed() override;
    void ReleaseHintButton() override;
    bool ShowFoundItems(const std::vector<InventoryEntry>& found) override;
    bool TutorialWindowsPresent() override;
    void ShowTutorialPages(std::shared_ptr<const std::vector<TutorialPage>> pages) override;
    void AskTutorial(const std::string& chapterId) override;
    bool TutorialQuestionShown() override;
    void StartAdditiveOverlay(Node* node) override;
    ENG_Entity2d* PlayCursor() override;
    MiniGameSkipDialog* SkipDialog() override;

    // What the windows do at the game's moments (the game subscribes it).
    void Take(const GameMoment& moment);

    // The game's interface and its in-game window container (the board's).
    BaseGUI* gui = nullptr;
    Inventory* windows = nullptr;

    // A level was entered: the in-game windows follow the game mode now,
    // a mode held back while a puzzle was still on screen included. Runs
    // before the container shows the windows of the level.
    void LevelEntered();

private:
    // The moments' parts.
    void BlockInput(bool blocked);
    void PointerIsTheSystems(bool system);
    void HintWanted();
    void HintButtonSkips(bool skip);
    void ClearTaskList();
    void TaskListRead();
    void PlayerChanged();
    void GameLoading();
    void GameModeChanged(int mode);
    void ApplyGameMode(int mode);
    void LevelLeaving();
    void ReloadWindows();

    // A mode that leaves the puzzle's mode while the puzzle's level is still
    // played (its win on screen, the way back still to come): -1 for none.
    int heldMode_ = -1;
};
