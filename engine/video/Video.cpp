#include "engine/video/Video.h"

#include "app/Clock.h"
#include "app/NextChange.h"
#include "app/SystemDebug.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/TextureBuilder.h"
#include "engine/VideoManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/video/VideoFiles.h"
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kVideoChannel = "Video";

uint32_t Now()
{
    return CurrentClock().Ticks();
}

// Milliseconds from `since` to `now` on the wrapping tick.
int64_t Since(uint32_t now, uint32_t since)
{
    return int64_t(uint32_t(now - since));
}

} // namespace

// ---- sound track -----------------------------------------------------------
// The track plays on the "Video" channel under the video's sound key.

namespace {

// The sound manager the game made; without one a video plays silent.
SoundManager* Sounds()
{
    return SoundManager::Peek();
}

void PlayTrack(const std::string& key)
{
    if (SoundManager* sounds = Sounds())
        sounds->PlaySound(kVideoChannel, key);
}

void ContinueTrack(const std::string& key)
{
    if (SoundManager* sounds = Sounds())
        sounds->PlaySoundNoRestart(kVideoChannel, key);
}

void PauseTrack(const std::string& key)
{
    if (SoundManager* sounds = Sounds())
        sounds->PauseSound(kVideoChannel, key);
}

void MoveTrack(const std::string& key, int64_t ms)
{
    if (SoundManager* sounds = Sounds())
        sounds->SetVideoSoundPosition(key, int(std::min<int64_t>(ms, INT32_MAX)));
}

} // namespace

// ---- ENG_Video ------------------------------------------------------------

ENG_Video::ENG_Video() = default;

ENG_Video::~ENG_Video()
{
    // An owner that deletes a video it did not free leaves no dangling entry.
    if (manager)
        manager->Forget(this);
    Release();
}

namespace {

VideoColourKey ClampedKey(VideoColourKey key)
{
    if (key.on) {
        key.first = std::clamp(key.first, 0, 255);
        key.second = std::clamp(key.second, 0, 255);
        key.third = std::clamp(key.third, 0, 255);
    }
    return key;
}

bool SameKey(const VideoColourKey& a, const VideoColourKey& b)
{
    return a.on == b.on && a.first == b.first && a.second == b.second && a.third == b.third;
}

} // namespace

bool ENG_Video::Prepare(const std::string& file, ENG_SurfaceManager* surfaces, ENG_ImageManager* images,
    const VideoColourKey& key)
{
    Release();
    file_ = file;
    surfaces_ = surfaces;
    images_ = images;
    key_ = ClampedKey(key);
    // Set first, so that the release of a failure closes what was opened.
    prepared_ = true;
    OggTheoraStream::Result result = OggTheoraStream::Result::Frame;
    if (!OpenStreams(file, true) || !colour_.IsOpen() || DecodeFirstPicture(result) == 0
        || result == OggTheoraStream::Result::Error) {
        Release();
        return false;
    }
    ShowPicture();
    return true;
}

bool ENG_Video::Load(const std::string& file, TTF_FontManager* fonts, ENG_SurfaceManager* surfaces,
    ENG_ImageManager* images, const std::string& soundKey, const VideoColourKey& key,
    const VideoSubtitleLayout& layout)
{
    // What Prepare did for the same file stays.
    const bool keep = prepared_ && file == file_ && SameKey(ClampedKey(key), key_) && surfaces == surfaces_
        && images == images_;
    if (!keep)
        Release();
    file_ = file;
    fonts_ = fonts;
    surfaces_ = surfaces;
    images_ = images;
    soundKey_ = soundKey;
    layout_ = layout;
    failed_ = false;
    soundFile_.clear();

    const std::string base = VideoCompanionBase(file);
    if (fonts_)
        SetUpSubtitles(base.empty() ? std::string() : base + ".srt");

    if (!keep) {
        key_ = ClampedKey(key);
        OpenStreams(file, false);
    }

    if (layout_.width == 0)
        layout_.width = colour_.Width();
    if (layout_.height == 0)
        layout_.height = colour_.Height();

    if (!base.empty()) {
        soundFile_ = base + ".wav";
        if (!VideoFileOpens(soundFile_)) {
            soundFile_ = base + ".ogg";
            if (!VideoFileOpens(soundFile_))
                soundFile_ = base + ".mp3";
        }
    }
    if (SoundManager* sounds = Sounds()) {
        sounds->AddSound(kVideoChannel, soundKey_, soundFile_);
        trackAdded_ = true;
    }
    resyncSound_ = false;
    loaded_ = true;
    return !failed_;
}

bool ENG_Video::OpenStreams(const std::string& file, bool quiet)
{
    // A file that does not open is not an error: the video ends at once.
    if (auto source = OpenVideoFileSource(file)) {
        if (!colour_.Open(std::move(source))) {
            if (!quiet)
                StreamFailed(colour_, false);
            return false;
        }
    }
    const std::string base = VideoCompanionBase(file);
    if (colour_.IsOpen() && !base.empty())
        OpenAlpha(base + "_bw.ogv", quiet);
    return true;
}

void ENG_Video::OpenAlpha(const std::string& path, bool quiet)
{
    auto source = OpenVideoFileSource(path);
    if (!source)
        return;
    if (!alpha_.Open(std::move(source))) {
        if (!quiet)
            LogWarning("Video: alpha video " + path + " ignored: " + alpha_.Error());
        return;
    }
    // Only an alpha video of the same picture size and frame rate lines up.
    if (alpha_.Width() != colour_.Width() || alpha_.Height() != colour_.Height()
        || uint64_t(alpha_.RateNumerator()) * colour_.RateDenominator()
            != uint64_t(colour_.RateNumerator()) * alpha_.RateDenominator()) {
        if (!quiet)
            LogWarning("Video: alpha video " + path + " ignored: its size or frame rate differs from " + file_);
        alpha_.Close();
        return;
    }
    hasAlpha_ = true;
}

void ENG_Video::StreamFailed(OggTheoraStream& stream, bool alpha)
{
    if (alpha) {
        LogWarning("Video: alpha video of " + file_ + " dropped: " + stream.Error());
        alpha_.Close();
        hasAlpha_ = false;
        return;
    }
    LogWarning("Video: " + file_ + ": " + stream.Error());
    failed_ = true;
    colour_.Close();
}

void ENG_Video::SetUpSubtitles(const std::string& path)
{
    subtitlesOn_ = false;
    if (path.empty() || !LoadSubtitles(path, cues_)) {
        cues_.clear();
        return;
    }
    subtitlesOn_ = true;
    RewindSubtitles();
}

void ENG_Video::RewindSubtitles()
{
    ShowSubtitleText(std::wstring());
    nextSubtitleCheck_ = cues_.begin()->second.start / 1000;
}

void ENG_Video::ShowSubtitleText(const std::wstring& text)
{
    subtitleText_ = text;
    ++subtitleSerial_;
}

void ENG_Video::UpdateSubtitles()
{
    if (!subtitlesOn_ || elapsed_ < nextSubtitleCheck_)
        return;
    const int64_t now = elapsed_ * 1000;
    ShowSubtitleText(GetSubtitleText(cues_, now));
    int64_t next = GetNextSubtitleChange(cues_, now) / 1000;
    nextSubtitleCheck_ = next <= 0 ? kNoSubtitleCheck : next;
}

void ENG_Video::Play()
{
    if (stopped_) {
        if (manager && !manager->anyVideoPlayed) {
            manager->anyVideoPlayed = true;
            Resume();
        }
        frameRemainder_ = 0;
        pauseCorrection_ = 0;
        lastFrameTime_ = 0;
        elapsed_ = 0;
        playing_ = true;
        paused_ = false;
        // A prepared video waits at its first picture already.
        if (!prepared_ && colour_.IsOpen() && !colour_.Rewind())
            StreamFailed(colour_, false);
        if (!prepared_ && hasAlpha_ && !alpha_.Rewind())
            StreamFailed(alpha_, true);
        // Every run shows its subtitles from the first cue on.
        if (subtitlesOn_)
            RewindSubtitles();
        if (!pausedByManager_) {
            clockStart_ = Now();
            PlayTrack(soundKey_);
        }
        stopped_ = false;
        resyncSound_ = false;
    } else if (paused_) {
        Unpause(Now());
    }
}

void ENG_Video::PauseRun()
{
    paused_ = true;
    PauseTrack(soundKey_);
    resyncSound_ = true;
}

void ENG_Video::Unpause(uint32_t now)
{
    paused_ = false;
    ContinueTrack(soundKey_);
    pauseCorrection_ = Since(now, clockStart_) - lastFrameTime_;
    resyncSound_ = false;
}

void ENG_Video::Pause()
{
    if (stopped_ || paused_)
        return;
    PauseRun();
}

void ENG_Video::PauseByManager()
{
    if (paused_ || keepPlaying_)
        return;
    if (!stopped_)
        PauseRun();
    pausedByManager_ = true;
}

void ENG_Video::Resume()
{
    if (!pausedByManager_)
        return;
    const uint32_t now = Now();
    if (colour_.shownFrames == 0)
        clockStart_ = now;
    if (!stopped_ && paused_)
        Unpause(now);
    pausedByManager_ = false;
}

void ENG_Video::Stop()
{
    playing_ = false;
    stopped_ = true;
    colour_.shownFrames = 0;
    alpha_.shownFrames = 0;
    StopSoundStream();
}

void ENG_Video::StopSoundStream()
{
    // At once, without waiting for the next mix.
    SoundManager* sounds = Sounds();
    if (!trackAdded_ || !sounds || !sounds->IsEnabled())
        return;
    if (audio::Handle stream = sounds->GetSoundHandle(kVideoChannel, soundKey_))
        audio::Stop(stream);
}

void ENG_Video::Update()
{
    if (!playing_ || pausedByManager_ || paused_)
        return;
    // Pictures and subtitles come on the clock.
    PassChanges().Unknown();
    if (!colour_.IsOpen()) {
        EndOfVideo();
        return;
    }

    const uint32_t now = Now();
    int64_t interval = Since(now, clockStart_) - lastFrameTime_;
    const int64_t duration = colour_.FrameDurationUs();
    const bool first = colour_.shownFrames == 0;
    // Picture k is due at k frame durations after the first: the time
    // carried over from the last picture counts toward the next one.
    if (!first && interval * 1000 + frameRemainder_ < duration)
        return;

    // Playback time counts from the first picture, as the clock and the
    // sound start there.
    interval = first ? 0 : std::max<int64_t>(0, interval - pauseCorrection_);
    elapsed_ += interval;
    UpdateSubtitles();

    const int64_t total = interval * 1000 + frameRemainder_;
    int64_t frames = total / duration;
    frameRemainder_ = total % duration;
    if (first)
        frames = 1;

    if (pauseCorrection_ != 0)
        MoveTrack(soundKey_, elapsed_);
    if (resyncSound_) {
        MoveTrack(soundKey_, elapsed_);
        ContinueTrack(soundKey_);
        resyncSound_ = false;
    }

    if (frames == 0) {
        // Just back from a pause: nothing is due yet.
        lastFrameTime_ = Since(now, clockStart_);
        pauseCorrection_ = 0;
        return;
    }

    // Every picture due by now is decoded (late ones are needed by the
    // pictures after them) but only the last one is shown. Pictures are
    // numbered by the stream's granule positions, counted from its first
    // picture: a muxer may leave out the empty packets of repeated pictures,
    // and the current picture then holds across the gap.
    const bool decodedAhead = first && prepared_;
    prepared_ = false;
    int64_t decoded = 0;
    bool alphaChanged = false;
    OggTheoraStream::Result result = OggTheoraStream::Result::Frame;
    if (decodedAhead) {
        // Prepare decoded the first picture and its alpha.
        decoded = 1;
    } else if (first) {
        decoded = DecodeFirstPicture(result);
    } else {
        dueFrame_ += frames;
        // One update decodes at most kMaxPicturesPerUpdate pictures: after a
        // long stall (a slow or busy machine) the pictures still owed are
        // caught up over the next updates, instead of in one pass that would
        // hold up the whole loop (a quit included) while it decodes seconds of
        // video.
        const int64_t reach = std::min(dueFrame_, PictureNumber() + kMaxPicturesPerUpdate);
        decoded = DecodeColourTo(reach, result);
        alphaChanged = result != OggTheoraStream::Result::Error && hasAlpha_ && CatchUpAlpha(reach);
    }
    if (result == OggTheoraStream::Result::Error) {
        StreamFailed(colour_, false);
        EndOfVideo();
        return;
    }
    if (decoded == 0) {
        // The last picture lasts one frame duration; until then, and in a gap
        // of the numbering, the current picture stays (with the alpha
        // picture of the frame due).
        if (colour_.NextFrameNumber() < 0 && dueFrame_ > colour_.FrameNumber() - colourBase_) {
            EndOfVideo();
            return;
        }
        if (alphaChanged && colour_.HasPicture())
            ShowPicture();
        lastFrameTime_ = Since(now, clockStart_);
        pauseCorrection_ = 0;
        return;
    }

    if (first) {
        PlayTrack(soundKey_);
        clockStart_ = now;
    }
    // A picture decoded ahead is converted already, and in its surface when
    // Prepare had the surface manager.
    if (!decodedAhead)
        ShowPicture();
    else if (!frameSurface_)
        UploadFrame();
    lastFrameTime_ = Since(now, clockStart_);
    ++colour_.shownFrames;
    ++alpha_.shownFrames;
    pauseCorrection_ = 0;
}

int64_t ENG_Video::DecodeFirstPicture(OggTheoraStream::Result& result)
{
    colourBase_ = std::max<int64_t>(0, colour_.NextFrameNumber());
    alphaBase_ = hasAlpha_ ? std::max<int64_t>(0, alpha_.NextFrameNumber()) : 0;
    dueFrame_ = 0;
    const int64_t decoded = DecodeColourTo(0, result);
    if (result != OggTheoraStream::Result::Error && hasAlpha_)
        CatchUpAlpha(0);
    return decoded;
}

int64_t ENG_Video::DecodeColourTo(int64_t reach, OggTheoraStream::Result& result)
{
    int64_t decoded = 0;
    result = OggTheoraStream::Result::Frame;
    for (;;) {
        const int64_t next = colour_.NextFrameNumber();
        if (next < 0 || next - colourBase_ > reach)
            break;
        if ((result = colour_.DecodeFrame()) != OggTheoraStream::Result::Frame)
            break;
        ++decoded;
    }
    return decoded;
}

bool ENG_Video::CatchUpAlpha(int64_t reach)
{
    // The alpha picture of the frame reached (or the last one before it); its
    // first picture whatever its number. A shorter alpha video keeps its last
    // picture.
    bool changed = false;
    for (;;) {
        const int64_t next = alpha_.NextFrameNumber();
        if (next < 0 || (alpha_.HasPicture() && next - alphaBase_ > reach))
            return changed;
        if (alpha_.DecodeFrame() != OggTheoraStream::Result::Frame) {
            if (!alpha_.Error().empty())
                StreamFailed(alpha_, true);
            return changed;
        }
        changed = true;
    }
}

void ENG_Video::ShowPicture()
{
    const int width = colour_.Width();
    const int height = colour_.Height();
    frame_.resize(size_t(width) * size_t(height));
    const VideoPicture* alpha = hasAlpha_ && alpha_.HasPicture() ? &alpha_.Picture() : nullptr;
    ConvertVideoPicture(colour_.Picture(), alpha, key_, frame_.data());
    UploadFrame();
}

void ENG_Video::UploadFrame()
{
    if (!surfaces_ || !images_ || !surfaces_->IsInitialised())
        return;
    const int width = Width();
    const int height = Height();
    if (frameSurface_) {
        // Later pictures replace the texture in place.
        if (OpenGLTextureBuilder* builder = surfaces_->GetTextureBuilder())
            builder->UpdateFirstTexture(frameSurface_, width, height, frame_.data());
        return;
    }
    // The first picture builds the surface through an image.
    auto image = std::make_unique<ENG_Image>();
    if (!images_->Create(image.get(), width, height))
        return;
    for (int row = 0; row < height; ++row)
        std::memcpy(image->pixels + size_t(row) * image->pitch, frame_.data() + size_t(row) * size_t(width),
            size_t(width) * 4);
    auto surface = std::make_unique<ENG_Surface>();
    surface->buildHitMask = 0; // video nodes are hit on their whole rectangle
    if (surfaces_->CreateFromImage(surface.get(), image.get(), ENG_ALPHA, ENG_32, false))
        frameSurface_ = surface.release();
    else
        LogWarning("Video: no surface for " + file_);
    images_->Free(image.get());
}

void ENG_Video::EndOfVideo()
{
    clockStart_ = 0;
    Stop();
    if (subtitlesOn_)
        ShowSubtitleText(std::wstring());
    // Last: the listener may play the video again or delete it.
    if (listener_)
        listener_->OnVideoComplete();
}

void ENG_Video::Release()
{
    StopSoundStream();
    if (SoundManager* sounds = Sounds(); trackAdded_ && sounds)
        sounds->RemoveSound(kVideoChannel, soundKey_);
    trackAdded_ = false;
    if (subtitlesOn_) {
        cues_.clear();
        subtitleText_.clear();
        subtitlesOn_ = false;
    }
    if (loaded_ || prepared_) {
        colour_.Close();
        alpha_.Close();
        hasAlpha_ = false;
        frame_.clear();
        if (frameSurface_) {
            if (surfaces_ && surfaces_->IsListed(frameSurface_))
                surfaces_->Free(frameSurface_);
            delete frameSurface_;
            frameSurface_ = nullptr;
        }
    }
    playing_ = false;
    paused_ = false;
    stopped_ = true;
    loaded_ = false;
    prepared_ = false;
}
