/*
 * Loads the chapters and decides for each request whether it is dropped, turned into the question,
 * queued or shown. ShowChapter is the one gate: Step sends a chapter that has fallen due back
 * through it. While chapterShown is set the queue stands still, until OnOverlayHidden clears it.
 * Load comes first, because requests are ignored until it has found the windows.
 */
#include "quest/Tutorial.h"

#include "app/NextChange.h"
#include "app/PakFile.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "quest/UserPlayersManager.h"
#include "quest/GamePort.h"
#include "scene/GameBoard.h"

#include <tinyxml2.h>

namespace {

std::string FolderOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

bool Tutorial::HasWindows() const { return windowsFound_ && GamePort::Current().TutorialWindowsPresent(); }

bool Tutorial::Load()
{
    shownChapter.clear();
    chapterShown = false;
    // Set before the check because HasWindows tests this flag too; left false, the check would
    // fail whatever the port answers.
    windowsFound_ = true;
    if (!HasWindows()) {
        windowsFound_ = false;
        return false;
    }
    const std::string path
        = ResolveResourcePath(VarDB::Instance()->GetString("TutorialPages", "resources/gui/tutorial/tutorialPages.xml"));
    // Must come before Parse, which resolves the map file of each page against this folder.
    SetResourceSearchFolder(FolderOfPath(path));
    tinyxml2::XMLDocument document;
    if (!LoadXmlFile(document, path)) {
        LogWarning("Game: Load tutorial config error: Can't open file " + path);
        WarnXmlLoadFailure(document, path, true);
        return false;
    }
    return Parse(document.FirstChildElement("contents"));
}

// Adds to the chapters already held: an id read again replaces its chapter, other ids stay until
// Clear.
bool Tutorial::Parse(const tinyxml2::XMLElement* contents) { return ParseTutorialChapters(contents, chapters); }

void Tutorial::ShowChapter(const std::string& id, bool useDelay)
{
    if (!HasWindows())
        return;
    GamePort& port = GamePort::Current();
    UserPlayersManager* players = UserPlayersManager::Peek();
    UserPlayersManager::PlayerPtr player = players ? players->GetCurrentPlayer() : nullptr;
    if (!player || !player->mTutorialEnable)
        return;
    if (!player->mTutorialEnableAsked) {
        port.AskTutorial(id);
        return;
    }
    auto found = chapters.find(id);
    if (found == chapters.end()) {
        shownChapter.clear();
        LogWarning("Game: Tutorial chapter not found " + id);
        return;
    }
    // Step passes useDelay as false; otherwise a chapter that has run out would be queued again
    // and never show.
    if (useDelay && found->second.delayMs > 0) {
        queue.Add(found->second.delayMs, id);
        return;
    }
    shownChapter = id;
    chapterShown = true;
    port.ShowTutorialPages(found->second.pages);
}

void Tutorial::Update()
{
    CEngineLib* engine = CEngineLib::Peek();
    // Without an engine or renderer the frame counts as 0 ms, so no delay moves.
    Step(engine && engine->render ? engine->render->GetFrameDelta() : 0.0f);
}

void Tutorial::Step(float dtMs)
{
    if (queue.Empty() || chapterShown || !HasWindows())
        return;
    // A delay is time of play: it does not run while the game is held.
    if (GameHeld())
        return;
    if (GamePort::Current().TutorialQuestionShown())
        return;
    // The entry leaves the queue before its chapter shows, so nothing the
    // showing does can meet it again.
    // The queue's delays run on the frames' time.
    PassChanges().Unknown();
    const std::string due = queue.Tick(dtMs);
    if (!due.empty())
        ShowChapter(due, false);
}

void Tutorial::Clear()
{
    chapters.clear();
    queue.entries.clear();
    shownChapter.clear();
    chapterShown = false;
}
