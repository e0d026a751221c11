/*
 * Turns the files of one folder into difficulty buttons and applies the one clicked. Init lists
 * the folder through ScanFolder, keeps the resulting map from key to file and makes a button for
 * each key that has none yet. A click goes the way back: the part of the button's name after the
 * prefix is the key, the key gives the file, and the file's choice text goes into the current
 * player. The map and the buttons therefore have to come from the same scan.
 */
#include "menus/WidgetDifficulties.h"

#include "app/ResourcePaths.h"
#include "app/VarDB.h"
#include "engine/gui/GUIElement.h"
#include "quest/UserPlayersManager.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

const std::string kPrefix = "Level_";

std::string StemKey(const std::string& fileName)
{
    // A leading dot does not start an extension, so ".xml" keeps its whole name; "very.hard.xml"
    // gives "VERY.HARD".
    const size_t dot = fileName.find_last_of('.');
    std::string key = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    // toupper is undefined for negative values other than EOF, hence the cast of a possibly signed
    // char.
    for (char& c : key)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

} // namespace

std::map<std::string, std::string> WidgetDifficulties::ScanFolder(const std::string& folder)
{
    std::vector<std::string> names;
    ForEachFile(folder, false, "", [&](const std::string& path) {
        const size_t slash = path.find_last_of('/');
        names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
        return true;
    });
    // The same choices whatever order the file system lists them in.
    std::sort(names.begin(), names.end());
    std::map<std::string, std::string> found;
    for (const std::string& name : names)
        found[StemKey(name)] = name;
    return found;
}

void WidgetDifficulties::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    const std::string folder
        = ResolveResourcePath(VarDB::Instance()->GetString("DifficultiesRootPath", "resources/difficulties"));
    difficulties = ScanFolder(folder);
    for (const auto& entry : difficulties) {
        const std::string control = kPrefix + entry.first;
        if (std::none_of(elements.begin(), elements.end(), [&](const KTGUI::GUIElement* e) { return e->name == control; }))
            CreateButton(control);
    }
}

void WidgetDifficulties::OnShow()
{
    WidgetDialog::OnShow();
    WidgetDialog::Update(0, 0, false);
}

void WidgetDifficulties::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    // A name shorter than the prefix names no difficulty.
    if (!element || element->name.size() <= kPrefix.size() || element->name.compare(0, kPrefix.size(), kPrefix) != 0) {
        WidgetDialog::OnControlClick(element, x, y, button);
        return;
    }
    auto found = difficulties.find(element->name.substr(kPrefix.size()));
    // A prefixed button without a file is ignored, and the window stays open.
    if (found == difficulties.end())
        return;
    if (UserPlayersManager* players = UserPlayersManager::Peek())
        if (UserPlayersManager::PlayerPtr player = players->GetCurrentPlayer()) {
            // Stored as the data writes it, so the players file does not
            // depend on where the game is installed.
            player->mDifficultyLevel = DifficultyChoiceText(found->second);
            player->ApplyDifficulty();
        }
    RequestHide(false);
}
