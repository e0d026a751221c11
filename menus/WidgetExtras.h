#pragma once

#include "menus/ViewerTabs.h"
#include "widgets/WidgetDialog.h"

#include <memory>
#include <string>
#include <vector>

class Node;
class WidgetFileCopy;

// "WindowExtras": the bonus content reached from the main menu. Until the
// score counter "EnableExtra" is above 0 only the locked tab shows and the
// tab buttons are disabled; once earned the window opens on the extra game
// and offers conceptNode art, wallpapers, the extra game and the soundtrack.
// Pictures are browsed as slide shows ("t_" + tab + "_Thumbnail" + n) and
// shown enlarged in a preview over the darkened screen; their files are
// copied from the resources' extras folder into the player's documents
// folder through "WindowFileCopy".
class WidgetExtras : public WidgetDialog {
public:
    // The preview of a conceptNode picture: its finished picture (slide 0) with
    // the conceptNode (slide 1) over it; the conceptNode fades out, comes back and
    // shrinks into an inset. One picture alone (a wallpaper) just shows.
    class PreviewTab : public SlideShowTab {
    public:
        PreviewTab(WidgetExtras& window);

        // The slide show emptied and refilled with that node alone.
        void ShowOne(Node* node);
        // The result as slide 0 and the conceptNode as slide 1; a missing one
        // is left out (and the show has no phases).
        void ShowPair(Node* conceptNode, Node* result);
        void OnUpdate(float seconds) override;
        void NextPhase();
        void AnimateInset();
        // A click while shown: the conceptNode back where it started (when it
        // had started moving), hidden; the show over.
        void Close();

        WidgetExtras& window;
        float timer = 0.0f;
        int phase = 1;
        float startX = 0.0f;
        float startY = 0.0f;
        float startScale = 1.0f;
        bool startRecorded = false;
        float insetX = 200.0f;
        float insetY = 150.0f;
        float insetScale = 0.3f;
        int insetAlpha = 200;
    };

    class ConceptArtTab : public SlideShowTab {
    public:
        ConceptArtTab(WidgetExtras& window);
        void Build() override;
        void OnClick(int x, int y) override;
        void OnLoadClick();
        WidgetExtras& window;
    };

    class WallpapersTab : public SlideShowTab {
    public:
        WallpapersTab(WidgetExtras& window);
        void Build() override;
        void OnClick(int x, int y) override;
        // kind: "Normal" or "Wide".
        void SetWallpaper(const std::string& kind);
        WidgetExtras& window;
    };

    class ExtraPlayTab : public SlideShowTab {
    public:
        ExtraPlayTab(WidgetExtras& window);
        void Build() override;
        void OnUpdate(float seconds) override;
        void OnPlayClick();
        WidgetExtras& window;
        float timer = 0.0f;
    };

    // The soundtrack: the play list of the "Extras" group's tracks and the
    // buttons of the process-wide music player.
    class MusicTab : public Tab {
    public:
        MusicTab(WidgetExtras& window);
        void Build() override;
        void OnUpdate(float seconds) override;
        // One item per track, built once.
        void FillPlaylist();
        // The list follows the current track.
        void SyncList();
        int SelectedIndex() const;
        void OnPlayClick();
        void OnPauseClick();
        void OnNextClick();
        void OnPrevClick();
        void OnLoadClick();
        WidgetExtras& window;
        KTGUI::GUIListBox* list = nullptr;
        int syncedIndex = 0;
        bool filled = false;
    };

    enum TabIndex { kLock, kConceptArt, kWallpapers, kExtraPlay, kMusic };

    // Setting "ExtrasWidgetSlideshowFrameTime" in milliseconds (2000) as
    // seconds; 0 or less takes the default.
    static float ReadFrameTime();
    // The inset step: t is the time into the step over its length, held
    // within 0..1 (a long frame does not carry the conceptNode past its inset).
    static float InsetFraction(float timer, float frameTime);

    WidgetExtras();
    ~WidgetExtras() override;

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnShow() override;
    void OnHide() override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // Escape, once the window stands still, closes the preview when one is
    // up (as a click does), else the window.
    bool OnEscape() override;
    void Render() override;
    void ReleaseControls() override;
    void OnAlphaChanged(int alpha) override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;

    void SelectTab(int index);
    Tab* CurrentTab() const;
    // The pattern's files from the source subfolder of the extras into the
    // target subfolder of the player's documents folder (under one name
    // when targetName is not empty), asked first by "WindowFileCopy".
    void AskCopy(const std::string& pattern, const std::string& targetFolder, const std::string& sourceFolder,
        const std::string& targetName);
    // The same for a wallpaper, which is then set as the desktop's.
    void AskWallpaper(const std::string& pattern, const std::string& targetFolder, const std::string& sourceFolder);
    // The preview of conceptNode n (its "_Concept" and "_Result" pictures).
    void ShowConceptPreview(int n);
    void ShowWallpaperPreview(int n);
    // The extra game started (the players file saved first) unless it is
    // the game being played already; then the menus close.
    void StartExtraGame();
    void LeaveToGame();
    bool PreviewActive() const { return preview && preview->IsActive(); }

    float frameTime = 2.0f;
    // "ExtrasWidgetFilesPrefix" ("Tindervale") + "_".
    std::string filesPrefix;
    std::vector<std::unique_ptr<Tab>> tabs;
    int currentTab = kLock;
    std::unique_ptr<PreviewTab> preview;
    NodeHandle mirrorFrame;
    bool leavingToPlay = false;
    // Set by the window factory once "WindowFileCopy" exists; not owned.
    WidgetFileCopy* fileCopy = nullptr;

    // The tab buttons and the buttons of the tabs.
    KTGUI::GUIButtonEx* closeButton = nullptr;
    KTGUI::GUIButtonEx* tabButtons[4] = { nullptr, nullptr, nullptr, nullptr };
    KTGUI::GUIButtonEx* conceptLeft = nullptr;
    KTGUI::GUIButtonEx* conceptRight = nullptr;
    KTGUI::GUIButtonEx* conceptLoad = nullptr;
    KTGUI::GUIButtonEx* wallpapersLeft = nullptr;
    KTGUI::GUIButtonEx* wallpapersRight = nullptr;
    KTGUI::GUIButtonEx* wallpapersNormal = nullptr;
    KTGUI::GUIButtonEx* wallpapersWide = nullptr;
    KTGUI::GUIButtonEx* extraPlay = nullptr;
    KTGUI::GUIButtonEx* musicPlay = nullptr;
    KTGUI::GUIButtonEx* musicPause = nullptr;
    KTGUI::GUIButtonEx* musicPrev = nullptr;
    KTGUI::GUIButtonEx* musicNext = nullptr;
    KTGUI::GUIButtonEx* musicLoad = nullptr;

    // The window's button of that control when the map has it.
    KTGUI::GUIButtonEx* MapButton(const std::string& control);
};
