/*
 * Reads the game's settings into VarDB, finds the save folder and opens the log there, then loads
 * and writes the players file and keeps the state of the save failure notice. The order of calls
 * matters: LoadConfig stores ProjectName, SetupSaveFolder needs that name, and the loading, saving
 * and clean-up of player files do nothing until OpenGameLog has set saveFolderReady_. Warnings
 * about settings that come before the log is open are held back and repeated into it. The
 * foreground and the background save share PlayersFileContent, which decides whether there is
 * something to write. The rest looks up fonts, the window title, web addresses and surfaces from
 * the same settings and folders.
 */
#include "quest/BaseResources.h"

#include "app/DebugObjects.h"
#include "app/PakFile.h"
#include "app/ParseUtils.h"
#include "app/ResourceStream.h"
#include "app/Platform.h"
#include "app/PlayerFiles.h"
#include "app/ResourcePaths.h"
#include "app/SaveWriter.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Surface.h"
#include "engine/window/Window.h"
#include "quest/Promo.h"
#include "quest/UserPlayersManager.h"
#include "quest/QUItemManager.h"
#include "quest/InterruptedSave.h"
#include "scene/GameBoard.h"

#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>

namespace {

// Not owned here: SetInstance stores the pointer, and the destructor clears it if it still names
// the object being destroyed.
BaseResources* g_resources = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Clamped still delivers a usable value, held to the nearest limit. NotANumber leaves the caller's
// value untouched, which LoadSettingsFile relies on for blank settings.
enum class SettingNumber { Whole, Clamped, NotANumber };

// A setting's integer: blanks, an optional sign, digits, blanks. A number
// past the 32-bit range is held to it. Anything else ("nan", "inf",
// "1e999", "0x7fffffff", "12abc") is not a number of a setting.
SettingNumber ReadSettingInteger(const char* text, int& value)
{
    while (IsBlank(*text))
        ++text;
    const char* at = text;
    if (*at == '+' || *at == '-')
        ++at;
    const char* digits = at;
    long long parsed = 0;
    // The cap is 2147483649, one more than the magnitude of INT_MIN. So "-2147483648" still passes
    // as Whole, while a longer negative number stops at -2147483649 and is seen as out of range.
    // However many digits follow, parsed * 10 stays far inside long long.
    for (; *at >= '0' && *at <= '9'; ++at)
        parsed = std::min(parsed * 10 + (*at - '0'), (long long)INT_MAX + 2);
    const bool any = at != digits;
    while (IsBlank(*at))
        ++at;
    // A lone sign has no digits and is refused, and so is "12 3", where the scan stops at the 3.
    if (!any || *at != '\0')
        return SettingNumber::NotANumber;
    // The leading blanks were skipped by moving text itself, so it points at the sign if there is
    // one.
    if (*text == '-')
        parsed = -parsed;
    value = int(std::clamp<long long>(parsed, INT_MIN, INT_MAX));
    // The two differ just when the clamp changed something: 2147483648 becomes 2147483647 and is
    // reported as Clamped.
    return value == parsed ? SettingNumber::Whole : SettingNumber::Clamped;
}

// What stands in a settings file, shown in a warning (cut and on one line).
std::string Shown(const char* text)
{
    std::string shown(text, std::min<size_t>(std::strlen(text), 64));
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there, count
    // as less than 32 and be blanked.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    return shown;
}

// A missing attribute and an empty one look the same to the caller. Where the difference counts,
// as for varVal, the attribute is read directly.
std::string AttributeOr(const tinyxml2::XMLElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text ? std::string(text) : std::string();
}

} // namespace

BaseResources* BaseResources::Instance() { return g_resources; }

void BaseResources::SetInstance(BaseResources* resources)
{
    g_resources = resources;
}

BaseResources::BaseResources(const std::string& absoluteFolder, const std::string& folder)
    : absoluteFolder_(NormalizeFolder(absoluteFolder))
{
    // Without a folder of its own the object reads its settings from the absolute folder. The pak
    // file is taken from the absolute folder in either case.
    folder_ = folder.empty() ? absoluteFolder_ : NormalizeFolder(folder);
    SetResourcesFolder(folder_);
    // May be null if the text map does not exist yet; GetWindowTitle then asks again.
    texts_ = UTFTextMap::Peek();
    if (PakInterface* reader = PakInterface::Instance()) {
        reader->SetPassword(PakInterface::kResourcesPassword);
        reader->AddPakFile(absoluteFolder_ + "resources.pak");
    }
}

BaseResources::~BaseResources()
{
    // Both registrations are compared with this object first, so destroying an old one does not
    // unhook a successor that is already installed.
    if (g_resources == this)
        g_resources = nullptr;
    if (SharedSurfacePort::Installed() == this)
        SharedSurfacePort::Install(nullptr);
}

bool BaseResources::LoadConfig()
{
    bool ok = LoadSettingsFile(folder_ + "Setting.xml");
    // The files in cfg are read only after Setting.xml has loaded; if that fails they are skipped
    // and the whole result is false.
    if (ok)
        ok = ForEachFile(folder_ + "cfg", true, "", [this](const std::string& path) { return LoadSettingsFile(path); });
    // Read whatever happened above, and without effect on the result: a game without this file
    // still starts with its settings.
    LoadCommandParams(folder_ + "CommandsParameters.xml");
    return ok;
}

bool BaseResources::LoadSettingsFile(const std::string& path)
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLError error = LoadXmlDocument(document, path);
    if (error != tinyxml2::XML_SUCCESS) {
        // Said out loud: without "Setting.xml" there is no project name, so
        // no save folder and no log; the warning then reaches stderr.
        LogWarning("Settings file not loaded: " + path + " ("
            + (error == tinyxml2::XML_ERROR_FILE_NOT_FOUND ? std::string("cannot be read")
                                                           : std::string(document.ErrorStr() ? document.ErrorStr() : ""))
            + ")");
        return false;
    }
    const tinyxml2::XMLElement* list = document.FirstChildElement("SettingList");
    const tinyxml2::XMLElement* vars = list ? list->FirstChildElement("InitVars") : nullptr;
    // A readable document without these elements counts as a file with no settings, not as a
    // failure. Only a document that cannot be loaded gives false.
    if (!vars)
        return true;
    VarDB* store = VarDB::Instance();
    for (const tinyxml2::XMLElement* var = vars->FirstChildElement("var"); var; var = var->NextSiblingElement("var")) {
        const char* id = var->Attribute("varID");
        if (!id)
            continue;
        std::string text = AttributeOr(var, "varText");
        std::string name = id;
        // No value, or an empty one, is 0; one that is not a whole number
        // is said and left out, so that the game's default applies.
        const char* given = var->Attribute("varVal");
        int value = 0;
        const SettingNumber read = given ? ReadSettingInteger(given, value) : SettingNumber::Whole;
        // A blank varVal such as "  " comes back as NotANumber with value still 0. This test sends
        // it to the branch that stores the 0 instead of the one that warns. For "" the range is
        // empty and all_of is true.
        const bool empty = given && std::all_of(given, given + std::strlen(given), IsBlank);
        if (read == SettingNumber::NotANumber && !empty) {
            WarnAboutSetting("Setting " + name + " = \"" + Shown(given) + "\" in " + path
                + " is not a whole number; the game's default is used");
            // Also drops a number that an earlier settings file stored under this name; otherwise
            // that one would be found in place of the game's default.
            store->RemoveInt(name);
        } else {
            if (read == SettingNumber::Clamped)
                WarnAboutSetting("Setting " + name + " = " + Shown(given) + " in " + path
                    + " is outside the 32-bit range; " + std::to_string(value) + " is used");
            store->SetInt(name, value);
        }
        // Text and source are stored even when the number was refused, since a setting may be text
        // alone. LocateSaveFolder uses the source to name the file that holds a bad ProjectName.
        store->SetString(name, text);
        store->SetSource(name, path);
        // The trace objects are built from varText, not from the number, and each such var adds
        // another one.
        if (name == "TraceCounter")
            SystemDebug::Instance()->AddTraceObject(new CounterDebugObject(text));
        else if (name == "TraceVar")
            SystemDebug::Instance()->AddTraceObject(new VarDebugObject(text));
    }
    return true;
}

void BaseResources::LoadCommandParams(const std::string& path)
{
    tinyxml2::XMLDocument document;
    // A file that cannot be loaded leaves the command table as it was, after a warning.
    if (!LoadXmlFile(document, path)) {
        WarnXmlLoadFailure(document, path, true);
        return;
    }
    const tinyxml2::XMLElement* list = document.FirstChildElement("CommandsList");
    if (!list)
        return;
    for (const tinyxml2::XMLElement* element = list->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        std::string name = element->Name();
        if (commandParams_.count(name))
            continue; // the first one wins
        CommandParams params;
        params.destID = AttributeOr(element, "destID");
        params.text = AttributeOr(element, "text");
        params.val = AttributeOr(element, "val");
        params.val1 = AttributeOr(element, "val1");
        params.val2 = AttributeOr(element, "val2");
        params.val3 = AttributeOr(element, "val3");
        commandParams_.emplace(std::move(name), std::move(params));
    }
}

// Null for a command that is not listed. The result points into commandParams_, so it must not
// outlive this object.
const CommandParams* BaseResources::FindCommandParams(const std::string& command) const
{
    auto it = commandParams_.find(command);
    return it == commandParams_.end() ? nullptr : &it->second;
}

void BaseResources::WarnAboutSetting(const std::string& text)
{
    LogWarning(text);
    // Settings are read before the save folder is known, and so before there is a log to write to.
    // Up to 256 warnings are kept for OpenGameLog to repeat; later ones go through LogWarning
    // alone.
    const SystemDebug* log = SystemDebug::Peek();
    if ((!log || !log->IsOpen()) && earlySettingWarnings_.size() < 256)
        earlySettingWarnings_.push_back(text);
}

// Returns 0 on success, -3 when ProjectName is not set, and -1 when the name is not valid UTF-8 or
// the platform gives no folder. The log is opened only on 0, so after a failure saveFolderReady_
// is not set by this call.
int BaseResources::SetupSaveFolder()
{
    int result = LocateSaveFolder();
    if (result == 0)
        OpenGameLog();
    return result;
}

int BaseResources::LocateSaveFolder()
{
    VarDB* vars = VarDB::Instance();
    bool allUsers = vars->GetInt("AllUsersSaveFolder", 0) != 0;
    projectName_ = vars->GetString("ProjectName", "");
    if (projectName_.empty()) {
        LogWarning("ProjectName is not set: no save folder, nothing of this run is kept");
        return -3;
    }
    // The decoded text is not used further; the conversion only tests the name before it becomes
    // part of a folder path.
    std::wstring decoded;
    if (!DecodeUtf8(projectName_, decoded)) {
        const std::string file = vars->SourceOf("ProjectName");
        LogWarning("ProjectName" + (file.empty() ? std::string() : " in " + file) + " is not valid UTF-8 (\""
            + projectName_ + "\"): no save folder, nothing of this run is kept");
        return -1;
    }
    std::wstring folder = Platform::Instance()->GetSaveFolder(projectName_, allUsers);
    if (folder.empty())
        return -1;
    // The folder has to end with a separator, because PlayersFilePath and
    // RemoveStaleTemporaryFiles append file names to it directly.
    saveFolder_ = folder;
    return 0;
}

void BaseResources::OpenGameLog()
{
    if (saveFolder_.empty())
        return;
    VarDB* vars = VarDB::Instance();
    std::string logName = vars->GetString("SysDebugLogFileName", kDefaultLogName);
    const bool logNameRefused = !IsLogFileName(logName);
    // The setting is refused rather than repaired, and the warning waits until after Open so that
    // it lands in the log it speaks of.
    if (logNameRefused)
        logName = kDefaultLogName;
    int level = vars->GetInt("DebugModeLogLevel", 0);
    // A negative level is raised to 0 first: cast to unsigned, -1 would become 4294967295, the
    // highest level instead of the lowest.
    SystemDebug::Instance()->Open(unsigned(level < 0 ? 0 : level), Platform::Instance()->ToWide(logName, false), saveFolder_);
    if (logNameRefused)
        LogWarning("SysDebugLogFileName must be a plain log file name, \"" + vars->GetString("SysDebugLogFileName", "")
            + "\" refused; the log is " + logName);
    // From here on LoadPlayers, SavePlayers and RemoveStaleTemporaryFiles do their work; before
    // this they return early.
    saveFolderReady_ = true;
    // Goes to LogWarning and not back through WarnAboutSetting, which may append to this very list
    // while the loop walks it.
    for (const std::string& text : earlySettingWarnings_)
        LogWarning(text);
    earlySettingWarnings_.clear();
}

namespace {

// Peels the name from the end. "users.xml.broken.12.tmp" loses ".tmp", then ".12", then ".broken",
// then ".xml", and is accepted because "users" is left. "notes.tmp" fails at the last step for
// want of ".xml".
bool IsOwnTemporaryName(const std::string& name)
{
    // What the write helper makes of the names the game writes: a saved
    // game or the players file (".xml"), a save on its way (".xml.new"),
    // a kept copy (".xml.broken", ".xml.broken.<n>"), each + ".tmp".
    static const std::string kTemporary = ".tmp";
    if (name.size() <= kTemporary.size() || name.compare(name.size() - kTemporary.size(), kTemporary.size(), kTemporary) != 0)
        return false;
    std::string written = name.substr(0, name.size() - kTemporary.size());
    // Shortens written in place, and only if something remains in front of the suffix, so
    // ".xml.tmp" is not taken for a game file.
    auto cut = [&written](const std::string& suffix) {
        if (written.size() <= suffix.size() || written.compare(written.size() - suffix.size(), suffix.size(), suffix) != 0)
            return false;
        written.resize(written.size() - suffix.size());
        return true;
    };
    const size_t dot = written.rfind('.');
    // At least one digit must follow the dot. The test dot >= 7, the length of ".broken", keeps
    // dot - 7 from wrapping round below zero.
    if (dot != std::string::npos && dot + 1 < written.size()
        && written.find_first_not_of("0123456789", dot + 1) == std::string::npos
        && dot >= 7 && written.compare(dot - 7, 7, ".broken") == 0)
        written.resize(dot); // ".broken.<n>" is ".broken" now
    // At most one of the two is removed. "users.xml.broken.new.tmp" therefore still ends in
    // ".broken" at the last step and is left alone.
    if (!cut(".new"))
        cut(".broken");
    return cut(".xml");
}

} // namespace

// A temporary file of a save in progress has the same kind of name as an abandoned one, so this
// must not run while a save is being written, in the background or otherwise.
void BaseResources::RemoveStaleTemporaryFiles()
{
    if (!saveFolderReady_)
        return;
    const std::string folder = Platform::Utf8FromWide(saveFolder_);
    std::error_code ec;
    // The names are collected first and removed afterwards, so the folder does not change under
    // the iterator. An error while listing ends the loop, and what was found so far is still
    // removed.
    std::vector<std::string> stale;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // What a write left: a file, or a link planted there; never a folder.
        std::error_code typeError;
        // Unlike status, symlink_status does not follow a link, so a link to a folder is judged as
        // the link it is.
        const std::filesystem::file_status status = it->symlink_status(typeError);
        const bool leftByAWrite = std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status);
        if (leftByAWrite && IsOwnTemporaryName(name))
            stale.push_back(name);
    }
    for (const std::string& name : stale) {
        std::error_code removeError;
        // A link is removed itself, never what it points at.
        std::filesystem::remove(folder + name, removeError);
        if (removeError)
            LogWarning("Cannot remove the temporary file " + folder + name + ": " + removeError.message());
        else
            LogLine("Removed the temporary file an interrupted save left: " + folder + name);
    }
}

// The name must be bare, which keeps the log inside the save folder. The comparisons use lower
// case because "Users.XML" and "users.xml" can be the same file on Windows.
bool BaseResources::IsLogFileName(const std::string& name)
{
    if (!IsBareFileName(name))
        return false;
    // Never a file the game keeps for the player (the players file, saved
    // games and their kept or temporary copies), nor the engine's own log.
    std::string lower = ToLowerCopy(name);
    auto endsWith = [&lower](const char* suffix) {
        std::string s = suffix;
        return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
    };
    // The search for ".xml." catches names such as "users.xml.new" and "users.xml.broken.2", whose
    // endings pass the suffix tests.
    return !endsWith(".xml") && !endsWith(".broken") && !endsWith(".tmp") && lower.find(".xml.") == std::string::npos
        && lower != "debug.log" && lower != kInstanceLockName;
}

std::string BaseResources::PlayersFilePath() const { return Platform::Utf8FromWide(saveFolder_ + L"users.xml"); }

bool BaseResources::LoadPlayers()
{
    // False covers several cases: no save folder, no players' manager, or a file that did not
    // load. Only the last, with the file present, marks the list as broken.
    if (!saveFolderReady_)
        return false;
    // The owner's players step makes the manager the file is read into.
    UserPlayersManager* players = UserPlayersManager::Peek();
    if (!players)
        return false;
    std::string path = PlayersFilePath();
    bool loaded = players->LoadFromFile(path);
    // The profile the file makes current plays on its own difficulty from
    // the start, as one made current later does.
    if (UserPlayersManager::PlayerPtr current = players->PeekCurrentPlayer())
        current->ApplyDifficulty();
    std::error_code ec;
    // A load that fails because there is no file, as on a first run, must not set the flag, or
    // PlayersFileContent would hold back an empty list for no reason.
    if (!loaded && std::filesystem::exists(path, ec)) {
        // The players file kept what could be read of it, and a copy (see
        // LoadFromFile); it is not replaced with an empty list.
        playersFileBroken_ = true;
        brokenPlayersList = true;
    }
    // A save cut short before it replaced a player's file is finished, or
    // dropped, now rather than when that player plays next.
    for (const auto& [name, player] : players->GetPlayers())
        FinishInterruptedSave(Platform::Utf8FromWide(player->GetSaveFilePath()), *player);
    return loaded;
}

// True means that nothing failed, which includes having nothing to write. False is returned only
// when writing the players file failed; reason is filled in just then, and the failure is also
// queued for the player's notice.
bool BaseResources::SavePlayers(bool withGameState, std::string* reason)
{
    if (!saveFolderReady_)
        return true; // no players file is kept
    // Written after whatever the save writer still holds.
    if (SaveWriter* writer = SaveWriter::Peek())
        writer->WaitIdle();
    // The game first: the save writes the players file with the new
    // checksum, and this writes it again with the rest up to date.
    if (withGameState) {
        // The game is saved only if a board exists and play has started on it; otherwise just the
        // players file is written.
        GameBoard* board = GameBoard::Peek();
        QUItemManager* quest = QUItemManager::Peek();
        if (board && board->gameStarted && quest)
            quest->SaveGame("");
    }
    std::string content, path;
    if (!PlayersFileContent(content, path))
        return true;
    std::string why;
    if (!WritePlayerFile(path, content, &why)) {
        LogWarning("Cannot write the players file " + path);
        if (reason)
            *reason = why;
        ReportSaveFailure(why);
        return false;
    }
    return true;
}

// False means there is nothing to write, not an error, and both callers treat it so. On true,
// content is a finished text that no longer needs the manager.
bool BaseResources::PlayersFileContent(std::string& content, std::string& path)
{
    if (!saveFolderReady_)
        return false;
    // Without the players' manager there is nothing to write: an empty
    // list would replace the players file.
    UserPlayersManager* players = UserPlayersManager::Peek();
    if (!players)
        return false;
    // Asking for the current player brings its play time up to date.
    if (UserPlayersManager::PlayerPtr current = players->GetCurrentPlayer()) {
        CEngineLib* engine = CEngineLib::Peek();
        // Copies the window's present state into the profile just before it is turned into text,
        // so the file holds the mode in use now.
        if (engine && engine->window)
            current->mFullScreen = engine->window->fullScreen;
    }
    // Holds back only the empty list. Once a player exists the file is written again, even though
    // the flag stays set.
    if (playersFileBroken_ && players->GetPlayers().empty())
        return false; // the broken file is left for its owner to see
    content = players->FileContent();
    path = PlayersFilePath();
    return true;
}

// The content is built here, before the job is handed over, and the job carries its own copies of
// text and path. Changes made to the players afterwards are not in this save and cannot disturb
// it.
void BaseResources::SavePlayersInBackground()
{
    std::string content, path;
    if (!PlayersFileContent(content, path))
        return;
    SaveWriter::PostOrRun(
        [content = std::move(content), path](std::string& reason) {
            return WritePlayerFile(path, content, &reason);
        },
        [path](SaveWriter::Outcome outcome, const std::string& reason) {
            if (outcome != SaveWriter::Outcome::Failed)
                return;
            LogWarning("Cannot write the players file " + path);
            // Looked up again instead of capturing this, because the object may be gone by the
            // time the outcome arrives.
            if (BaseResources* resources = BaseResources::Instance())
                resources->ReportSaveFailure(reason);
        });
}

void BaseResources::ReportSaveFailure(const std::string& reason)
{
    // One notice covers a run of failures: the first reason is kept and later ones are dropped,
    // both while the notice waits and after it was shown. ReportSaveSuccess ends the run.
    if (saveFailureShown || saveFailurePending)
        return;
    saveFailurePending = true;
    saveFailureReason = reason;
}

void BaseResources::ReportSaveSuccess()
{
    // Also withdraws a notice that nobody has taken yet, since the later save made it out of date.
    // The next failure will be announced afresh.
    saveFailurePending = false;
    saveFailureShown = false;
    saveFailureReason.clear();
}

// Hands the notice out once: the call that returns the text moves it from pending to shown, and
// calls after that get an empty string until a new run of failures begins.
std::wstring BaseResources::TakeSaveFailureNotice()
{
    if (!saveFailurePending)
        return {};
    saveFailurePending = false;
    saveFailureShown = true;
    std::wstring text;
    if (UTFTextMap* texts = UTFTextMap::Peek())
        text = texts->GetText(UTFTextMap::UI, "SaveFailed").wide;
    // Used both when there is no text map and when it has no text for this entry, so the player is
    // told in either case.
    if (text.empty())
        text = L"Your game could not be saved in\n{folder}:\n{reason}.";
    const std::wstring reason = Platform::WideFromUtf8(saveFailureReason.empty() ? "unknown error" : saveFailureReason);
    const std::wstring folder =
        Platform::WideFromUtf8(Platform::ShortenedForDisplay(Platform::Utf8FromWide(saveFolder_)));
    return FillPlaceholders(text, { { L"{folder}", folder }, { L"{reason}", reason } });
}

std::string BaseResources::GetFontsConfigPath() const
{
    std::string path = folder_ + VarDB::Instance()->GetString("FontsConfigFile", "SettingFonts.xml");
    std::string language = Platform::Instance()->GetLanguage();
    if (!language.empty() && path.size() >= 4) {
        // The last four characters are taken to be the extension. With the language "de",
        // "SettingFonts.xml" gives "SettingFonts_de.xml", which is used only if it exists;
        // otherwise the plain path is.
        std::string candidate = path.substr(0, path.size() - 4) + "_" + language + ".xml";
        if (ResourceExists(candidate))
            return candidate;
    }
    return path;
}

// Empties the list before filling it, so nothing of an earlier parse remains. False means the
// document has no InitFonts; fonts without an ID are skipped and do not make it fail.
bool ParseFontsList(const tinyxml2::XMLDocument& document, FontsList& list)
{
    list = FontsList();
    const tinyxml2::XMLElement* fonts = document.FirstChildElement("InitFonts");
    if (!fonts)
        return false;
    for (const tinyxml2::XMLElement* font = fonts->FirstChildElement("font"); font;
         font = font->NextSiblingElement("font")) {
        const char* id = font->Attribute("fontID");
        if (!id)
            continue;
        FontSpec entry;
        entry.id = id;
        entry.path = AttributeOr(font, "fontPath");
        entry.size = font->IntAttribute("fontSize", 0);
        entry.bold = font->IntAttribute("fontBold", 0) != 0;
        entry.italic = font->IntAttribute("fontItalic", 0) != 0;
        list.fonts.push_back(std::move(entry));
    }
    // The aliases sit in an element of their own inside InitFonts. The loop above visits direct
    // children only, so it does not take their font elements for fonts. An alias is kept without
    // checking that its fontID is in the list.
    if (const tinyxml2::XMLElement* aliases = fonts->FirstChildElement("InitFontsAlias")) {
        for (const tinyxml2::XMLElement* font = aliases->FirstChildElement("font"); font;
             font = font->NextSiblingElement("font")) {
            const char* alias = font->Attribute("fontAliasID");
            const char* id = font->Attribute("fontID");
            if (alias && id)
                list.aliases.push_back(FontAlias { alias, id });
        }
    }
    return true;
}

// True says that the file could be loaded. A document without InitFonts also gives true, with an
// empty list.
bool BaseResources::ReadFontsList(FontsList& list) const
{
    list = FontsList();
    tinyxml2::XMLDocument document;
    if (!LoadXmlFile(document, GetFontsConfigPath())) {
        WarnXmlLoadFailure(document, GetFontsConfigPath(), true);
        return false;
    }
    ParseFontsList(document, list);
    return true;
}

std::wstring BaseResources::GetWindowTitle() const
{
    const UTFTextMap* texts = texts_ ? texts_ : UTFTextMap::Peek();
    return texts ? texts->GetText(UTFTextMap::UI, "WindowName").wide : std::wstring();
}

// Kinds other than 1 and 2 give an empty string, as does a setting that is absent; StartURL then
// does nothing.
std::string GetConfiguredURL(int kind)
{
    if (kind == 1)
        return VarDB::Instance()->GetString("Url", "");
    if (kind == 2)
        return VarDB::Instance()->GetString("UrlRate", "");
    return {};
}

void StartURL(int kind)
{
    std::string url = GetConfiguredURL(kind);
    if (url.empty())
        return;
    LogLine("Start URL: " + url);
    Platform::Instance()->OpenURL(url);
    // Told after the platform was asked to open the address, and only while the promo is enabled.
    if (Promo* promo = Promo::Peek(); promo && promo->IsEnabled())
        promo->OnOpenURL(url);
}

// The path is resolved first, and the surface is requested with alpha and 32 bits whatever the
// image holds.
BaseResources::SurfacePtr BaseResources::GetSurface(const std::string& path, bool buildHitMask, bool premultiply)
{
    return LoadSurface(ResolveResourcePath(path), ENG_ALPHA, ENG_32, buildHitMask, premultiply);
}

bool BaseResources::LoadSurfaceInto(ENG_Surface*, const std::string&, int, int) { return false; }
void BaseResources::UnLoadSurface(SurfacePtr&) {}
void BaseResources::FreeSurface(ENG_Surface*) {}
BaseResources::SurfacePtr BaseResources::FindSharedSurface(const ENG_Surface*) { return nullptr; }
void BaseResources::ClearSurfaceCache() {}
void BaseResources::AddOwnedSurface(ENG_Surface*) {}
void BaseResources::ReleaseAllSurfaces() {}
