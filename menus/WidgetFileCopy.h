#pragma once

#include "menus/FileCopyWorker.h"
#include "widgets/WidgetDialog.h"

#include <memory>
#include <string>

class WidgetDialogBox;

// "WindowFileCopy": the yes/no question through which the extras copy bonus
// files (concept art, wallpapers, music) out of the resources (packed or
// not) into the player's documents folder. Yes (or Enter, while the window
// is still) starts the copy on the worker thread and closes the window; No
// (or Escape) closes it. A confirm while an earlier copy still runs plays
// "wrong" (channel "Sound") and starts nothing.
//
// Folders: the source is the resources folder + setting
// "ExtrasResorcesRootPath" (default "extras") + the source subfolder; the
// target is the documents folder + setting "ExtrasUserFilesRootPath"
// (default "tindervale") + the target subfolder. The settings may name
// folders below (no absolute path, no ".."); subfolders, patterns and target
// names are single file names. A request that breaks these is refused with
// a warning and the window does not open.
//
// When a copy fails (see FileCopyWorker), a notice "WindowFileCopyErrorHeader"
// / "WindowFileCopyErrorMessage" ("%s": the target folder) tells the player,
// once the worker is done. The window's map: "ButtonYes", "ButtonNo",
// "TextHeader", "TextMessage", "TextInfo" (each may be missing); texts
// "WindowFileCopyHeader", "WindowFileCopyYes", "WindowFileCopyNo",
// "ExtraWidgetCopyAsk" and "ExtraWidgetWallpaperAsk".
class WidgetFileCopy : public WidgetDialog {
public:
    WidgetFileCopy() : WidgetDialog(std::string()) {}
    // Waits for a running copy (asked to stop after its current file).
    ~WidgetFileCopy() override;

    // The window registered as "WindowFileCopy", or null.
    static WidgetFileCopy* Find();

    // Asks "ExtraWidgetCopyAsk", the info text showing the target folder:
    // every file of the source subfolder matching the pattern is copied into
    // the target subfolder, under targetName when it is not empty (then
    // each match is written over the one before), else under its own name.
    // Example: AskCopy("", "concepts", "concepts", "Tindervale_Concept_1*").
    void AskCopy(const std::string& targetName, const std::string& sourceSubfolder,
        const std::string& targetSubfolder, const std::string& pattern);
    // Asks "ExtraWidgetWallpaperAsk" (no info text): the matching files are
    // copied under their own names and the last one copied is handed to the
    // system as the desktop wallpaper.
    void AskWallpaper(const std::string& sourceSubfolder, const std::string& targetSubfolder,
        const std::string& pattern);

    // The per-frame step of the game (also while the window is hidden): once
    // a copy is over, its result is read and a failure shown: files that
    // could not be copied ("WindowFileCopyErrorMessage"), or a wallpaper the
    // system did not set ("WindowFileCopyWallpaperMessage").
    void CheckFinished();

    // "ButtonYes" and Enter.
    void OnYesClick();

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void OnFadeStep() override;
    void ReleaseControls() override;
    void OnConfirmKey() override { OnYesClick(); }
    bool OnEscape() override { return CloseOnEscape(); }

    // The request the window asks about (the worker gets a copy).
    FileCopyJob job;
    FileCopyWorker worker;
    // The target folder of the copy that runs, for the failure notice.
    std::string runningTarget;
    // Owned by the toolkit; null when the map has no such control.
    KTGUI::GUIText* message = nullptr;
    KTGUI::GUIText* info = nullptr;
    std::shared_ptr<WidgetDialogBox> errorBox;

private:
    // The job for a request; false (with a warning) when a name is refused.
    bool Prepare(const std::string& targetName, const std::string& sourceSubfolder,
        const std::string& targetSubfolder, const std::string& pattern, bool wallpaper);
    void Ask(const std::string& textId, const std::wstring& infoText);
};
