#pragma once

#include <cstdint>

// The game's audio library: one output device (or an offline mixer), file
// streams decoded while they play and mixed in float at the output rate.
//
// Every call records a last error code for the calling thread (LastError):
// 0 when the call succeeded, else one of the codes below. A call that answers
// a value rather than a success flag still sets the code, so a caller can
// tell a real 0 from a failure.
//
// Streams are addressed by handles; 0 is never a valid handle. Byte positions
// and lengths count the decoded sound as 16-bit samples of all its channels
// at the file's own rate; BytesToSeconds and SecondsToBytes convert them.
namespace audio {

using Handle = uint32_t;

// Error codes. They start above 100 so they never collide with the small
// result codes the sound manager answers for itself.
enum Error : int {
    kOk = 0,
    kErrNotStarted = 101,     // neither a device nor the offline mixer runs
    kErrAlreadyStarted = 102, // started twice
    kErrNoDevice = 103,       // the output device could not be opened
    kErrHandle = 104,         // not a live stream handle
    kErrFormat = 105,         // the file is no sound the decoder reads
    kErrFile = 106,           // the file callbacks failed
    kErrNotPlaying = 107,     // a pause on a stream that is not playing
    kErrPosition = 108,       // a position outside the stream
    kErrParam = 109,          // an illegal argument
    kErrUnavailable = 110,    // the value or mode is not available
};

// What GetActivity answers.
enum Activity : int { kStopped = 0, kPlaying = 1, kPaused = 3 };

// StartDevice / StartOffline flags.
constexpr uint32_t kMono = 2;    // mix everything to one output channel
constexpr uint32_t kSpatial = 4; // accepted; sounds are never positioned

// SetOption keys.
enum Option : int {
    kOptionReadAheadMs = 0, // how much sound a stream decodes ahead (ms)
};

// The slide target that fades a stream to silence and then stops it.
constexpr float kFadeOutAndStop = -1.0f;

// How a stream reads its file. The library calls them from the thread that
// opens the stream and from its decoding thread, never two at once for one
// stream.
struct FileCallbacks {
    void (*close)(void* user);
    // Total length in bytes. May leave the read position anywhere.
    uint64_t (*length)(void* user);
    // Reads up to `length` bytes; answers the number read (0 at the end).
    uint32_t (*read)(void* buffer, uint32_t length, void* user);
    // Moves to an absolute offset; answers whether it worked.
    bool (*seek)(uint64_t offset, void* user);
};

// Device. `device` -1 is the system's default output; `window` is accepted
// for the caller's convenience and not used.
bool StartDevice(int device, uint32_t rate, uint32_t flags, void* window);
// Starts the library without a device: sound is produced only by
// MixOffline. For tests, tools and benchmarks.
bool StartOffline(uint32_t rate, uint32_t flags);
// Closes the device and frees every stream (their close callbacks run).
bool Shutdown();
bool IsStarted();
uint32_t OutputRate();
int OutputChannels();
// Spatial sound is not supported; these accept their values once started.
bool SetSpatialFactors(float distance, float rolloff, float doppler);
void ApplySpatial();
bool SetOption(Option option, int value);
int GetOption(Option option);

int LastError();

// Streams. OpenStream takes ownership of the open file: the close callback
// runs when the stream is closed, and also at once when the file is refused.
// OpenStream reads the file's format and closes its decoder again: a
// stream decodes only while it plays or is paused (Play opens the decoder,
// a stop gives it back and keeps the position).
Handle OpenStream(const FileCallbacks& callbacks, void* user);
// Convenience: a stream over a file on disk.
Handle OpenStreamFile(const char* path);
bool CloseStream(Handle stream);

// From the start with `restart`; else a paused stream continues, a stopped
// one plays on from where it stopped (from the start once it had ended).
bool Play(Handle stream, bool restart);
// Only a playing stream can be paused.
bool Pause(Handle stream);
// Stops playing and ends a running volume slide; the position stays.
bool Stop(Handle stream);
// kStopped, kPlaying or kPaused; kStopped for a bad handle (with kErrHandle).
int GetActivity(Handle stream);

// Volume 0 (silent) .. 1 (full); values outside are clamped. Setting the
// volume ends a running slide.
bool SetVolume(Handle stream, float volume);
// The current volume, -1 on failure.
float GetVolume(Handle stream);
// Slides the volume from its current value to `target` over `ms`
// milliseconds of playing time; kFadeOutAndStop slides to 0 and then stops
// the stream. A new slide replaces a running one; 0 ms applies at once.
bool SlideVolume(Handle stream, float target, uint32_t ms);
bool IsSliding(Handle stream);

bool SetLoop(Handle stream, bool loop);
bool GetLoop(Handle stream);

// Bytes (see above); -1 on failure.
int64_t GetLength(Handle stream);
int64_t GetPosition(Handle stream);
bool SetPosition(Handle stream, int64_t bytes);
// -1 on failure.
double BytesToSeconds(Handle stream, int64_t bytes);
int64_t SecondsToBytes(Handle stream, double seconds);

// Streams that hold a decoder now: those playing or paused, and stopped
// ones until the decoding thread (or the next offline mix) has given theirs
// back.
int OpenDecoderCount();

// Offline mixing: writes `frames` output frames (OutputChannels() floats
// each, interleaved) of every playing stream into `out`, decoding what is
// needed on the calling thread. Only after StartOffline.
bool MixOffline(float* out, uint32_t frames);

} // namespace audio
