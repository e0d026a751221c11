#pragma once

#include "engine/video/VideoConvert.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Where a video stream takes its bytes from.
class VideoByteSource {
public:
    virtual ~VideoByteSource() = default;
    // Up to `size` bytes into `buffer`; 0 at the end (or on a read error).
    virtual size_t Read(uint8_t* buffer, size_t size) = 0;
    // Back to the first byte; false when that fails.
    virtual bool Rewind() = 0;
};

// Bytes held in memory (tests, fuzzing).
class MemoryVideoSource : public VideoByteSource {
public:
    explicit MemoryVideoSource(std::string bytes) : bytes_(std::move(bytes)) {}
    size_t Read(uint8_t* buffer, size_t size) override;
    bool Rewind() override
    {
        pos_ = 0;
        return true;
    }

private:
    std::string bytes_;
    size_t pos_ = 0;
};

// A file read through the pack-aware file access; null when it does not open.
std::unique_ptr<VideoByteSource> OpenVideoFileSource(const std::string& path);

// One Theora stream of an Ogg file (other logical streams are skipped),
// decoded picture by picture.
class OggTheoraStream {
public:
    enum class Result { Frame, End, Error };

    // Pictures larger than this either way are refused.
    static constexpr int kMaxPictureSize = 4096;
    // Bytes handed to the Ogg layer per read.
    static constexpr size_t kReadBlock = 8192;

    OggTheoraStream();
    ~OggTheoraStream();
    OggTheoraStream(const OggTheoraStream&) = delete;
    OggTheoraStream& operator=(const OggTheoraStream&) = delete;

    // Takes the source and reads the stream headers. False, with Error()
    // telling why, when they do not make a usable stream; the stream then
    // stays closed.
    bool Open(std::unique_ptr<VideoByteSource> source);
    void Close();
    bool IsOpen() const { return source_ != nullptr; }

    // Back to the first picture (the headers are read again); false, stream
    // closed, when that fails.
    bool Rewind();

    // Decodes the next picture. End when the stream (or a closed stream) has
    // no more; Error, with Error() set, for a corrupt stream (the stream is
    // then closed).
    Result DecodeFrame();

    // The frame number (from 0) of the next picture DecodeFrame would give,
    // read from the granule positions: a muxer may leave out the empty
    // packets of repeated pictures, so numbers can jump. -1 when the stream
    // has no more pictures (or is closed).
    int64_t NextFrameNumber();
    // The frame number of the last decoded picture, -1 before the first.
    int64_t FrameNumber() const { return frameNumber_; }

    // The last decoded picture; valid while HasPicture().
    bool HasPicture() const { return hasPicture_; }
    const VideoPicture& Picture() const { return picture_; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t RateNumerator() const { return fpsNumerator_; }
    uint32_t RateDenominator() const { return fpsDenominator_; }
    double FrameRate() const { return fpsDenominator_ ? double(fpsNumerator_) / fpsDenominator_ : 0.0; }
    // Microseconds per frame, truncated (never 0 for an open stream).
    int64_t FrameDurationUs() const { return frameDurationUs_; }

    const std::string& Error() const { return error_; }

    // Pictures shown from this stream since the last stop (kept by the player).
    int shownFrames = 0;

private:
    struct State;
    struct Queued;
    bool ReadHeaders();
    bool ReadBlock();
    // Takes every packet the stream can give now into the queue, numbering
    // them from the granule position of the page that completed them.
    void TakePackets(int64_t pageGranule);
    // Fills the queue from the file; false at its end.
    bool FillQueue();
    bool Fail(const std::string& message);
    void ResetDecoder();

    std::unique_ptr<VideoByteSource> source_;
    std::unique_ptr<State> state_;
    VideoPicture picture_;
    bool hasPicture_ = false;
    int width_ = 0;
    int height_ = 0;
    uint32_t fpsNumerator_ = 0;
    uint32_t fpsDenominator_ = 0;
    int64_t frameDurationUs_ = 0;
    int64_t frameNumber_ = -1;   // of the last decoded picture
    int64_t lastQueuedFrame_ = -1; // of the last packet taken into the queue
    std::string error_;
};
