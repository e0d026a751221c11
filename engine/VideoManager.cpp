/*
 * Keeps the list of live videos and passes load, release, pause, resume and update calls on to
 * them. Init must succeed before Create or Free will work. Create sets the back pointer and lists
 * the video; Free, Forget and End take it off the list again. An entry pairs the pointer with an
 * id that is not handed out twice, which lets Update tell the video it copied from a newer one at
 * the same address.
 */
#include "engine/VideoManager.h"

#include "app/SystemDebug.h"
#include "engine/DebugLog.h"
#include "engine/render/Render.h"

#include <algorithm>

namespace {

void CannotBeDone() { EngineCannotBeDone("Invalid Id or ENG_VideoManager not correctly initialized"); }

} // namespace

bool ENG_VideoManager::Init(ENG_Render* newRender)
{
    // A repeated Init first releases the videos of the previous run; on a manager not yet
    // initialised this call does nothing.
    End();
    createdCount = 0;
    anyVideoPlayed = false;
    videos_.clear();
    EngineLog("Initializing VideoManager", DebugLog::BEGIN);
    if (!newRender || !newRender->IsReady()) {
        EngineLog("ENG_Render is not correctly initialized", DebugLog::ERROR);
        initialised = 0;
        return false;
    }
    EngineLog("Checking ENG_Render", DebugLog::OK);
    render = newRender;
    initialised = 1;
    EngineLog("VideoManager OK", DebugLog::END);
    return true;
}

void ENG_VideoManager::End()
{
    if (!initialised)
        return;
    EngineLog("Finalizing VideoManager", DebugLog::BEGIN);
    EngineLog("Freeing videos", DebugLog::BEGIN);
    std::vector<Entry> videos;
    // The member list is empty before the first Release, so a Forget or Free made during the loop
    // cannot disturb the entries walked here.
    videos.swap(videos_);
    for (const Entry& entry : videos) {
        entry.video->Release();
        entry.video->manager = nullptr;
    }
    createdCount = 0;
    EngineLog("Videos freed", DebugLog::END);
    EngineLog("ENG_VideoManager finalized", DebugLog::END);
    initialised = 0;
}

std::string ENG_VideoManager::SoundKeyFor(const std::string& file, int number)
{
    size_t slash = file.find_last_of("/\\");
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    // Only the last dot counts: "clips/intro.final.avi" with number 3 gives "intro.final3", and a
    // name without a dot stays whole.
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name + std::to_string(number);
}

bool ENG_VideoManager::Create(ENG_Video* video, const std::string& file, TTF_FontManager* fonts,
    ENG_SurfaceManager* surfaces, ENG_ImageManager* images, const VideoColourKey& key,
    const VideoSubtitleLayout& layout)
{
    EngineLog("Creating video", DebugLog::BEGIN);
    if (!initialised || !video) {
        CannotBeDone();
        LogWarning("Video: cannot create " + file + ": the video manager is not ready");
        return false;
    }
    // Counted before loading, so a failed load uses up its number too.
    ++createdCount;
    EngineInfo("File name:", file);
    video->manager = this;
    bool ok = video->Load(file, fonts, surfaces, images, SoundKeyFor(file, createdCount), key, layout);
    // A video created a second time keeps its one entry and its id.
    if (!Contains(video))
        videos_.push_back({ video, nextId_++ });
    if (!ok) {
        EngineLog("Corrupt video stream", DebugLog::ERROR);
        return false;
    }
    EngineLog("Ok", DebugLog::END);
    return true;
}

bool ENG_VideoManager::Free(ENG_Video* video)
{
    EngineLog("Freeing videos", DebugLog::BEGIN);
    auto it = std::find_if(videos_.begin(), videos_.end(), [video](const Entry& e) { return e.video == video; });
    if (!initialised || !video || it == videos_.end()) {
        CannotBeDone();
        return false;
    }
    // The iterator is used up before Release runs, so a change to the list from there cannot
    // invalidate it.
    videos_.erase(it);
    video->Release();
    video->manager = nullptr;
    EngineLog("Ok", DebugLog::END);
    return true;
}

void ENG_VideoManager::Forget(const ENG_Video* video)
{
    // Touches only the list, with no Release and no write to the video; a pointer that is not
    // listed changes nothing.
    std::erase_if(videos_, [video](const Entry& e) { return e.video == video; });
}

bool ENG_VideoManager::Contains(const ENG_Video* video) const
{
    return std::any_of(videos_.begin(), videos_.end(), [video](const Entry& e) { return e.video == video; });
}

bool ENG_VideoManager::Listed(const Entry& entry) const
{
    // Pointer and id must both match. If a listener deletes a video and a new one lands at the
    // same address, the pointer alone would pass, but the id, say 7 instead of 4, does not.
    return std::any_of(videos_.begin(), videos_.end(),
        [&entry](const Entry& e) { return e.video == entry.video && e.id == entry.id; });
}

void ENG_VideoManager::PauseAll()
{
    for (const Entry& entry : videos_)
        entry.video->PauseByManager();
}

void ENG_VideoManager::ResumeAll()
{
    for (const Entry& entry : videos_)
        entry.video->Resume();
}

void ENG_VideoManager::Update()
{
    // A video's end may make its owner free (and delete) videos, this one
    // included, or create new ones: walk a copy, and skip whatever has left
    // the list since.
    const std::vector<Entry> videos = videos_;
    for (const Entry& entry : videos) {
        if (Listed(entry))
            entry.video->Update();
    }
}
