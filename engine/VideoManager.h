#pragma once

#include "engine/video/Video.h"

#include <cstdint>
#include <string>
#include <vector>

class ENG_ImageManager;
class ENG_Render;
class ENG_SurfaceManager;
class TTF_FontManager;

// The engine's registry of live videos: video nodes create and free their
// videos through it, the board steps them all once per frame and pauses and
// resumes them together. The videos belong to their creators. Main thread
// only.
class ENG_VideoManager {
public:
    ~ENG_VideoManager() { End(); }
    bool Init(ENG_Render* render);
    // Releases every listed video (the objects stay with their owners).
    void End();

    // Sets the video up from the file and lists it; its sound track is
    // registered under the file's stem followed by the count of videos
    // created so far. False (with a warning) when the manager is not
    // initialised, or when the file is a corrupt stream: such a video is
    // listed all the same and ends at its first update after Play.
    bool Create(ENG_Video* video, const std::string& file, TTF_FontManager* fonts, ENG_SurfaceManager* surfaces,
        ENG_ImageManager* images, const VideoColourKey& key = {}, const VideoSubtitleLayout& layout = {});
    // Unlists and releases the video; false when it is not listed.
    bool Free(ENG_Video* video);

    // Pauses every playing video with its sound, except those that keep
    // playing or that their owner paused; marks the stopped ones too, so a
    // Play does not start them before ResumeAll.
    void PauseAll();
    // Resumes the videos PauseAll marked.
    void ResumeAll();
    // Steps every listed video in creation order; a video freed during the
    // step (by the listener of another) is skipped.
    void Update();

    // Unlists a video that is being deleted, quietly.
    void Forget(const ENG_Video* video);
    bool Contains(const ENG_Video* video) const;
    size_t Count() const { return videos_.size(); }

    // The file name without folders and without its last extension,
    // followed by the number.
    static std::string SoundKeyFor(const std::string& file, int number);

    uint8_t initialised = 0;
    int createdCount = 0;
    // Set at the first Play of any video: that first Play also lifts a
    // pause of the manager.
    bool anyVideoPlayed = false;
    ENG_Render* render = nullptr;

private:
    struct Entry {
        ENG_Video* video;
        uint64_t id;
    };
    bool Listed(const Entry& entry) const;

    std::vector<Entry> videos_;
    uint64_t nextId_ = 1;
};
