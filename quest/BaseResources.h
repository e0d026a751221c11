#pragma once

#include "scene/SharedSurfacePort.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

class ENG_Surface;
class UTFTextMap;

// One entry of "CommandsParameters.xml": the names of the task-effect
// attributes from which a command takes its destination, text and values.
struct CommandParams {
    std::string destID;
    std::string text;
    std::string val;
    std::string val1;
    std::string val2;
    std::string val3;
};

// One font and one alias of the fonts list ("SettingFonts.xml").
struct FontSpec {
    std::string id;
    std::string path; // relative to the resources folder
    int size = 0;
    bool bold = false;
    bool italic = false;
};
struct FontAlias {
    std::string alias;
    std::string fontId;
};
struct FontsList {
    std::vector<FontSpec> fonts;
    std::vector<FontAlias> aliases;
};

// The program's resource configuration: the resources folder, the save
// folder, the settings files, the command parameters, the fonts list, the
// window title, the players file and the configured web links. The entry
// point builds one (a SharedResources) and publishes it through Instance.
class BaseResources : public SharedSurfacePort {
public:
    // The published configuration, or null.
    static BaseResources* Instance();
    static void SetInstance(BaseResources* resources);

    // absoluteFolder: the resources folder as an absolute path; folder: as
    // the program was given it. Both are kept with "/" separators and a
    // trailing "/"; the written form (the absolute one when empty) becomes
    // the folder "resources/" stands for. Opens "resources.pak" of the
    // folder when there is one.
    BaseResources(const std::string& absoluteFolder, const std::string& folder);
    virtual ~BaseResources();
    BaseResources(const BaseResources&) = delete;
    BaseResources& operator=(const BaseResources&) = delete;

    // "Setting.xml", then (only when it loaded) every file of the "cfg"
    // tree, then "CommandsParameters.xml". False when a settings file failed.
    bool LoadConfig();
    // Settings file: <SettingList><InitVars><var varID=".." varVal=".."
    // varText=".."/>. Each var sets both the integer (leading integer of
    // varVal, else 0) and the text (varText, else empty) of its name. True
    // when the document parsed.
    bool LoadSettingsFile(const std::string& path);
    // 0 success (save folder made, game log opened), -3 no "ProjectName",
    // -1 no save folder. LocateSaveFolder and OpenGameLog in one.
    int SetupSaveFolder();
    // The save folder alone, made when missing (the same results); the log
    // is not touched, so that a second copy of the game can still leave
    // the running one's log alone.
    int LocateSaveFolder();
    // Opens the game log in the located save folder.
    void OpenGameLog();
    // Removes the temporary files a stopped run left in the save folder
    // ("<file>.xml.tmp", "<file>.xml.new.tmp"); only while this copy holds
    // the folder.
    void RemoveStaleTemporaryFiles();
    // The log file name "SysDebugLogFileName" may hold: a bare name that is
    // not the players file, a saved game or one of their copies.
    static bool IsLogFileName(const std::string& name);
    static constexpr const char* kDefaultLogName = "sysdebug.log";
    // The file of the save folder whose lock the running copy holds.
    static constexpr const char* kInstanceLockName = "instance.lock";
    // Reads save folder + "users.xml" (never before the save folder is set
    // up). A players file that exists but does not load is kept as
    // "users.xml.broken", reported, and not overwritten while no player
    // exists.
    bool LoadPlayers();
    // Writes the players file (nothing while the save folder is not ready);
    // withGameState saves the current game first (once play has started),
    // as a switch between players or games must not drop what was played
    // since the last save. False only when the players file could not be
    // written (a warning says so, reason gets the system's words); true
    // when it was written or none is kept.
    bool SavePlayers(bool withGameState, std::string* reason = nullptr);
    // SavePlayers(false) written by the save writer (app/SaveWriter.h)
    // after the saves posted before it: a failure is reported when its end
    // is known.
    void SavePlayersInBackground();
    // The players file as SavePlayers(false) would write it, and where;
    // false when none is to be written.
    bool PlayersFileContent(std::string& content, std::string& path);

    // A save of the player's files failed: the player is told once, in a
    // message box naming the save folder and the reason (text "SaveFailed",
    // "{folder}" and "{reason}" filled in), until a save succeeds again.
    void ReportSaveFailure(const std::string& reason);
    void ReportSaveSuccess();
    // The message of a failure not shown yet (empty when none); taken once.
    std::wstring TakeSaveFailureNotice();

    // The fonts list of the language: resources folder + setting
    // "FontsConfigFile" (default "SettingFonts.xml"), or its "_<language>"
    // variant when that file exists.
    std::string GetFontsConfigPath() const;
    // Reads the fonts list; true when it parsed.
    bool ReadFontsList(FontsList& list) const;
    // Registers the fonts and aliases of the fonts list with the TrueType
    // font manager (warning per font or alias that fails); true when the
    // list parsed. (quest/FontLoading.cpp)
    bool AddTTFFont();
    // One font: resources folder + path; warning "LoadTTFFont: " + path when
    // it cannot be registered.
    bool LoadTTFFont(const std::string& name, const std::string& path, int size, bool bold, bool italic);
    // The UI text "WindowName", empty when absent.
    std::wstring GetWindowTitle() const;

    const std::string& GetResourcesFolder() const { return folder_; }
    const std::string& GetAbsoluteResourcesFolder() const { return absoluteFolder_; }
    const std::wstring& GetSaveFolder() const { return saveFolder_; }
    bool IsSaveFolderReady() const { return saveFolderReady_; }
    const std::string& GetProjectName() const { return projectName_; }
    // The parameters of a command (exact name), or null.
    const CommandParams* FindCommandParams(const std::string& command) const;
    const std::map<std::string, CommandParams>& GetCommandParams() const { return commandParams_; }
    bool IsPlayersFileBroken() const { return playersFileBroken_; }

    // Set when the players file was broken; the board shows a message and
    // clears it.
    bool brokenPlayersList = false;
    // A failed save waits to be shown / has been shown since the last
    // success.
    bool saveFailurePending = false;
    bool saveFailureShown = false;
    std::string saveFailureReason;

    // Images as texture-backed surfaces, shared per file (SharedResources
    // keeps the cache; scene/SurfaceCache.h tells the rules).
    using SurfacePtr = std::shared_ptr<ENG_Surface>;
    // A data path (through ResolveResourcePath) as an alpha surface of 32-bit
    // quality; empty when the file cannot be loaded.
    SurfacePtr GetSurface(const std::string& path, bool buildHitMask, bool premultiply) override;
    virtual SurfacePtr LoadSurface(const std::string& path, int type, int quality, bool buildHitMask,
        bool premultiply) = 0;
    // Into a surface of the caller's, who frees it with FreeSurface.
    virtual bool LoadSurfaceInto(ENG_Surface* surface, const std::string& path, int type, int quality);
    // Gives one use of a shared surface back.
    void UnLoadSurface(SurfacePtr& surface) override;
    virtual void FreeSurface(ENG_Surface* surface);
    // The shared pointer of a cached surface; empty for any other.
    virtual SurfacePtr FindSharedSurface(const ENG_Surface* surface);
    virtual void ClearSurfaceCache();
    // Hands a caller-created surface over to be freed and deleted by
    // ReleaseAllSurfaces (at the end of the game).
    virtual void AddOwnedSurface(ENG_Surface* surface);
    virtual void ReleaseAllSurfaces();

protected:
    void LoadCommandParams(const std::string& path);
    std::string PlayersFilePath() const;

    UTFTextMap* texts_ = nullptr;
    std::string folder_;
    std::string absoluteFolder_;
    std::wstring saveFolder_;
    bool saveFolderReady_ = false;
    // What the settings files said before the game log was open: said again
    // into the log once it opens (OpenGameLog), so that a player's log holds
    // it too.
    std::vector<std::string> earlySettingWarnings_;
    void WarnAboutSetting(const std::string& text);
    std::string projectName_;
    std::map<std::string, CommandParams> commandParams_;
    bool playersFileBroken_ = false;
};

// Reads the fonts list from a parsed document (the first InitFonts
// element); false without one.
bool ParseFontsList(const tinyxml2::XMLDocument& document, FontsList& list);

// Kind 1: setting "Url" (opened at exit); kind 2: "UrlRate" (the rating
// window); anything else: empty.
std::string GetConfiguredURL(int kind);
// Opens the configured link (http and https only) in the browser; nothing
// when it is empty.
void StartURL(int kind);
