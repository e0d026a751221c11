/*
 * Asks the player whether files should be copied into the documents folder, and hands the
 * confirmed job to a worker. AskCopy and AskWallpaper let Prepare check the names and fill the
 * shared job, then Ask sets the texts and requests the window. Yes passes that job to the worker
 * and closes the window; No just closes it. CheckFinished, which Update here does not call, picks
 * up the worker's result and opens an error box when something went wrong.
 */
#include "menus/WidgetFileCopy.h"

#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/gui/GUIElement.h"
#include "engine/sound/SoundManager.h"
#include "scene/MapAttributes.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

// The interface text of the id, or the fallback when it is empty.
std::wstring TextOr(const std::string& id, const wchar_t* fallback)
{
    std::wstring text;
    // Without a text map the string stays empty, so the caller gets the fallback here too.
    if (UTFTextMap* texts = UTFTextMap::Peek())
        text = texts->GetText(UTFTextMap::UI, id).wide;
    return text.empty() ? std::wstring(fallback) : text;
}

// A folder setting: a relative path whose parts are all single names
// ("extras", "bonus/extras"); anything else falls back to the default.
std::string FolderSetting(const std::string& key, const std::string& fallback)
{
    std::string value = VarDB::Instance()->GetString(key, fallback);
    std::replace(value.begin(), value.end(), '\\', '/');
    while (!value.empty() && value.back() == '/')
        value.pop_back();
    bool ok = !value.empty() && value[0] != '/';
    // Checks one part per pass. For "bonus/extras" the first slash is at 5, so "bonus" is checked
    // and start becomes 6; no further slash is found, so "extras" is checked up to 12 and start
    // becomes 13, which ends the loop.
    for (size_t start = 0; ok && start <= value.size();) {
        size_t slash = value.find('/', start);
        if (slash == std::string::npos)
            slash = value.size();
        ok = IsBareFileName(value.substr(start, slash - start));
        start = slash + 1;
    }
    if (ok)
        return value;
    LogWarning("WindowFileCopy: the setting " + key + " is not a folder below its root, \"" + fallback + "\" is used: " + value);
    return fallback;
}

// Skips a missing text and notifies the control only when its alpha really changes.
void FadeText(KTGUI::GUIText* text, int alpha)
{
    if (text && text->alpha != alpha) {
        text->alpha = uint8_t(alpha);
        text->OnAlphaChanged();
    }
}

} // namespace

WidgetFileCopy::~WidgetFileCopy() { worker.Shutdown(); }

WidgetFileCopy* WidgetFileCopy::Find()
{
    // Null when there is no manager, no such window, or a window of another type; callers have to
    // test the result.
    WidgetManager* windows = WidgetManager::Peek();
    return dynamic_cast<WidgetFileCopy*>(windows ? windows->FindWidget("WindowFileCopy") : nullptr);
}

// All names are checked before the job is touched, so a refused request leaves the earlier job as
// it was. An empty targetName is allowed.
bool WidgetFileCopy::Prepare(const std::string& targetName, const std::string& sourceSubfolder,
    const std::string& targetSubfolder, const std::string& pattern, bool wallpaper)
{
    // Names from data and text tables name one file or folder each.
    for (const std::string* part : { &sourceSubfolder, &targetSubfolder, &pattern }) {
        if (!IsBareFileName(*part)) {
            LogWarning("WindowFileCopy: not a single file name, nothing is copied: " + *part);
            return false;
        }
    }
    if (!targetName.empty() && !IsBareFileName(targetName)) {
        LogWarning("WindowFileCopy: not a single file name, nothing is copied: " + targetName);
        return false;
    }
    // Starts from a fresh job so that no target folder of an earlier request survives when the
    // documents folder is unknown.
    job = FileCopyJob {};
    job.sourceFolder = JoinPath(JoinPath(GetResourcesFolder(), FolderSetting("ExtrasResorcesRootPath", "extras")),
        sourceSubfolder);
    const std::string documents = Platform::Instance()->GetDocumentsFolder();
    if (!documents.empty())
        job.targetFolder = JoinPath(JoinPath(documents, FolderSetting("ExtrasUserFilesRootPath", "tindervale")),
            targetSubfolder);
    job.pattern = pattern;
    job.targetName = targetName;
    // The pointer doubles as the flag: null means a plain copy.
    job.wallpaper = wallpaper ? Platform::Instance() : nullptr;
    return true;
}

void WidgetFileCopy::Ask(const std::string& textId, const std::wstring& infoText)
{
    if (message)
        message->SetText(TextOr(textId, L" "));
    if (info)
        info->SetText(infoText.empty() ? std::wstring(L" ") : infoText);
    RequestShow(false);
}

// All four parameters are strings, and WidgetExtras::AskCopy takes its own in another order, so
// the compiler will not notice a swap.
void WidgetFileCopy::AskCopy(const std::string& targetName, const std::string& sourceSubfolder,
    const std::string& targetSubfolder, const std::string& pattern)
{
    if (!Prepare(targetName, sourceSubfolder, targetSubfolder, pattern, false))
        return;
    Ask("ExtraWidgetCopyAsk", Platform::Instance()->ToWide(job.targetFolder) + L" ?");
}

void WidgetFileCopy::AskWallpaper(const std::string& sourceSubfolder, const std::string& targetSubfolder,
    const std::string& pattern)
{
    if (!Prepare(std::string(), sourceSubfolder, targetSubfolder, pattern, true))
        return;
    Ask("ExtraWidgetWallpaperAsk", std::wstring());
}

void WidgetFileCopy::OnYesClick()
{
    // A job that does not start leaves the question open, with a sound as the answer.
    if (!worker.Start(job)) {
        if (SoundManager* sounds = SoundManager::Peek())
            sounds->PlaySound("Sound", "wrong");
        return;
    }
    // Kept apart from the job, which a new question may refill before the result of this copy is
    // reported.
    runningTarget = job.targetFolder;
    OnCloseButton(nullptr, 0, 0, 0);
}

void WidgetFileCopy::CheckFinished()
{
    std::optional<bool> result = worker.TakeResult();
    // The player asked for it: a copy that failed, or a wallpaper the
    // system would not set (the picture is copied all the same), is told.
    if (!result || (*result && !worker.WallpaperRefused()))
        return;
    // Created at the first failure and reused afterwards.
    if (!errorBox)
        errorBox = WidgetDialogBox::Create("WindowFileCopyErrorHeader", WidgetDialogBox::kOk,
            WidgetDialogBox::SharedLayout());
    // A true result gets this far only when the wallpaper was refused.
    if (errorBox)
        errorBox->ShowDialog(*result ? "WindowFileCopyWallpaperMessage" : "WindowFileCopyErrorMessage",
            Platform::WideFromUtf8(runningTarget), nullptr);
}

void WidgetFileCopy::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    headerText = TextOr(windowName + "Header", L" ");
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    // OnControlClick compares against these control names, so both places must change together.
    CreateTextButton("ButtonYes", TextOr(windowName + "Yes", L"Yes"));
    CreateTextButton("ButtonNo", TextOr(windowName + "No", L"No"));
    info = CreateText(L" ", "TextInfo");
    message = CreateText(L" ", "TextMessage");
}

void WidgetFileCopy::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
    HandleConfirmKeys();
}

void WidgetFileCopy::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    const std::string control = element ? element->name : std::string();
    if (control == "ButtonYes")
        OnYesClick();
    else if (control == "ButtonNo")
        OnCloseButton(element, x, y, button);
    else
        WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetFileCopy::OnFadeStep()
{
    WidgetDialog::OnFadeStep();
    // FadeText narrows the value to eight bits; unclamped, 256 would turn into 0 and -1 into 255.
    const int alpha = std::clamp(TruncateToInt(fadeValue.current), 0, 255);
    FadeText(info, alpha);
    FadeText(message, alpha);
}

void WidgetFileCopy::ReleaseControls()
{
    // Ask and FadeText test these pointers, so clearing them keeps both from using released
    // controls.
    message = nullptr;
    info = nullptr;
    WidgetDialog::ReleaseControls();
}
