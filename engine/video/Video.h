#pragma once

#include "engine/video/OggTheoraStream.h"
#include "engine/video/Subtitles.h"
#include "engine/video/VideoConvert.h"

#include <cstdint>
#include <string>
#include <vector>

class ENG_Entity2d;
class ENG_ImageManager;
class ENG_Surface;
class ENG_SurfaceManager;
class ENG_VideoManager;
class TTF_FontManager;

// Told when a video has played its last picture (the video has stopped by
// then; the listener may play it again, or free it).
class VideoEventsListener {
public:
    virtual ~VideoEventsListener() = default;
    virtual void OnVideoComplete() = 0;
};

// How the owner lays out the subtitles of a video.
struct VideoSubtitleLayout {
    int flags = 0x100 | 0x001 | 0x010; // text layout flags (wrap, left, vertical centre)
    std::string font = "ShowSayFont";
    int width = 0;  // box; 0 = the picture's width
    int height = 0; // box; 0 = the picture's height
    int lineSpacing = 0;
    int x = 0; // centre of the subtitle box
    int y = 0;
    uint32_t colour = 0x00ffffff; // 0x00BBGGRR
};

// One Ogg/Theora video played into a surface, paced by the clock, with
// optional companions next to the file: an alpha video (base + "_bw.ogv"),
// subtitles (base + ".srt") and a sound track (base + ".wav", else ".ogg",
// else ".mp3") played on the "Video" sound channel in step with the
// pictures. Main thread only.
class ENG_Video {
public:
    // An elapsed time that means "no more subtitle checks".
    static constexpr int64_t kNoSubtitleCheck = 99999999;

    ENG_Video();
    ~ENG_Video();
    ENG_Video(const ENG_Video&) = delete;
    ENG_Video& operator=(const ENG_Video&) = delete;

    // Set-up (ENG_VideoManager::Create calls it). A missing file is not an
    // error: the video then ends at its first update after Play. False, with
    // a warning, when the file is not a usable Theora stream (the video
    // behaves as if the file were missing). No font manager: no subtitles.
    bool Load(const std::string& file, TTF_FontManager* fonts, ENG_SurfaceManager* surfaces,
        ENG_ImageManager* images, const std::string& soundKey, const VideoColourKey& key,
        const VideoSubtitleLayout& layout);

    // The work of the first show done ahead, on any thread (no sound, no
    // manager list): opens the file's picture streams, decodes the first
    // picture and builds the frame surface from it (its upload is posted to
    // the main thread when the calling thread has no GL context). A Load of
    // the same file and key then keeps all of it, and the first update
    // shows that picture as it would have decoded it. Quiet: false when the
    // file does not give a first picture, and Load then tries the file
    // again and tells why.
    bool Prepare(const std::string& file, ENG_SurfaceManager* surfaces, ENG_ImageManager* images,
        const VideoColourKey& key);
    // The first picture is decoded ahead and waits to be shown.
    bool IsPrepared() const { return prepared_; }

    // From stopped: from the beginning; from paused: resumes.
    void Play();
    void Pause();
    // Stops and rewinds on the next Play; the last picture stays.
    void Stop();
    // Undoes the manager's pause (ENG_VideoManager::ResumeAll).
    void Resume();
    // The manager's pause (ENG_VideoManager::PauseAll).
    void PauseByManager();
    // One step per game frame.
    void Update();
    // Frees the streams, the frame surface and the sound track.
    void Release();

    void SetListener(VideoEventsListener* listener) { listener_ = listener; }
    VideoEventsListener* GetListener() const { return listener_; }
    // Keep playing while the manager pauses the videos (menus, the loading
    // screen).
    void SetKeepPlaying(bool keep) { keepPlaying_ = keep; }
    bool KeepsPlaying() const { return keepPlaying_; }

    // The surface the owner draws (null until the first picture was shown
    // with a surface manager); its pixels are the last shown picture.
    ENG_Surface* GetFrameSurface() const { return frameSurface_; }
    int GetFrameWidth() const { return Width(); }
    int GetFrameHeight() const { return Height(); }
    // Drawn after the picture by the entity that draws the video; set by
    // whoever renders the subtitle text (not owned here).
    ENG_Entity2d* GetSubtitleEntity() const { return subtitleEntity_; }
    void SetSubtitleEntity(ENG_Entity2d* entity) { subtitleEntity_ = entity; }
    // The last shown picture: Width() x Height() pixels
    // alpha << 24 | R << 16 | G << 8 | B, bottom row first.
    const std::vector<uint32_t>& FramePixels() const { return frame_; }
    // Picture size (0 without a usable stream).
    int Width() const { return colour_.Width(); }
    int Height() const { return colour_.Height(); }
    double FrameRate() const { return colour_.FrameRate(); }
    bool IsColourKeyed() const { return key_.on; }
    bool HasAlpha() const { return hasAlpha_; }
    bool IsLoaded() const { return loaded_; }
    bool IsStopped() const { return stopped_; }
    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    bool IsPausedByManager() const { return pausedByManager_; }
    // The stream turned out corrupt (at set-up or while playing).
    bool Failed() const { return failed_; }
    int ShownFrames() const { return colour_.shownFrames; }
    // The number of the picture decoded last, counted from the first
    // (-1 before the first).
    int64_t PictureNumber() const { return colour_.HasPicture() ? colour_.FrameNumber() - colourBase_ : -1; }
    // Milliseconds of playback so far in this run.
    int64_t Elapsed() const { return elapsed_; }
    const std::string& File() const { return file_; }
    const std::string& SoundKey() const { return soundKey_; }
    const std::string& SoundFile() const { return soundFile_; }

    // Subtitles: the owner draws the current text with the layout, and
    // renders it anew whenever the serial changes.
    bool HasSubtitles() const { return subtitlesOn_; }
    const std::wstring& SubtitleText() const { return subtitleText_; }
    uint32_t SubtitleSerial() const { return subtitleSerial_; }
    const VideoSubtitleLayout& SubtitleLayout() const { return layout_; }
    const SubtitleTable& Subtitles() const { return cues_; }
    int64_t NextSubtitleCheck() const { return nextSubtitleCheck_; }

    // The manager that created the video (set by ENG_VideoManager::Create).
    ENG_VideoManager* manager = nullptr;

    // The most pictures one update decodes; a longer stall is caught up
    // over the following updates.
    static constexpr int64_t kMaxPicturesPerUpdate = 8;

private:
    void SetUpSubtitles(const std::string& path);
    // Clears the text and waits for the first cue again.
    void RewindSubtitles();
    // Holds the run and its sound track; the track is moved back in step
    // at the next update.
    void PauseRun();
    // Lets a paused run go on; the time paused is taken out of the next
    // interval.
    void Unpause(uint32_t now);
    void ShowSubtitleText(const std::wstring& text);
    void UpdateSubtitles();
    // Opens the picture streams of the file (a missing file opens none);
    // false when the colour stream is corrupt. quiet: no warnings.
    bool OpenStreams(const std::string& file, bool quiet);
    void OpenAlpha(const std::string& path, bool quiet);
    // The first update's decode: the stream's first picture, and the alpha
    // picture that goes with it; how many colour pictures were decoded.
    int64_t DecodeFirstPicture(OggTheoraStream::Result& result);
    // Decodes the colour pictures numbered up to reach (from the first);
    // how many. result: that of the last decode tried.
    int64_t DecodeColourTo(int64_t reach, OggTheoraStream::Result& result);
    void EndOfVideo();
    void StreamFailed(OggTheoraStream& stream, bool alpha);
    // Decodes the alpha stream up to the frame reached (frame numbers from
    // the first); true when its picture changed.
    bool CatchUpAlpha(int64_t reach);
    void ShowPicture();
    void UploadFrame();
    void StopSoundStream();

    TTF_FontManager* fonts_ = nullptr;
    ENG_SurfaceManager* surfaces_ = nullptr;
    ENG_ImageManager* images_ = nullptr;
    ENG_Surface* frameSurface_ = nullptr; // owned
    std::vector<uint32_t> frame_;
    ENG_Entity2d* subtitleEntity_ = nullptr;

    SubtitleTable cues_;
    VideoSubtitleLayout layout_;
    std::wstring subtitleText_;
    uint32_t subtitleSerial_ = 0;
    bool subtitlesOn_ = false;
    int64_t nextSubtitleCheck_ = kNoSubtitleCheck;

    VideoColourKey key_;
    OggTheoraStream colour_;
    OggTheoraStream alpha_;
    bool hasAlpha_ = false;

    bool loaded_ = false;
    bool stopped_ = true;
    bool playing_ = false;
    bool paused_ = false;
    bool pausedByManager_ = false;
    bool resyncSound_ = false;
    bool keepPlaying_ = false;
    bool failed_ = false;
    bool trackAdded_ = false;
    // Prepare decoded the first picture (and built its surface when it had a
    // surface manager); the first update shows it.
    bool prepared_ = false;

    uint32_t clockStart_ = 0;     // tick at which the current run began
    int64_t lastFrameTime_ = 0;   // ms from the clock start to the last shown picture
    int64_t pauseCorrection_ = 0; // ms to take out of the next interval
    int64_t frameRemainder_ = 0;  // us not yet turned into pictures
    int64_t dueFrame_ = 0;        // frame number of the picture due now, from the first
    int64_t colourBase_ = 0;      // frame numbers of the streams' first pictures
    int64_t alphaBase_ = 0;
    int64_t elapsed_ = 0;         // ms of playback

    std::string file_;
    std::string soundKey_;
    std::string soundFile_;
    VideoEventsListener* listener_ = nullptr;
};
