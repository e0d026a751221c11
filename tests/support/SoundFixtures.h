#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small sound files for the audio tests, written with the decoder's own
// library so every format the game reads can be made on the spot.
namespace test {

enum class SoundFormat { WavFloat, Wav16, OggVorbis, Flac, Mp3 };

// Writes interleaved samples (-1..1) and returns the path; fails the
// current test when the file cannot be written.
std::string WriteSound(const std::string& path, SoundFormat format, int rate, int channels,
                       const std::vector<float>& samples);

// `frames` frames of one constant value on every channel.
std::vector<float> ConstantSamples(int frames, int channels, float value);
// Frame i holds i / frames (every channel), so a sample tells its frame.
std::vector<float> RampSamples(int frames, int channels);
// A sine tone of the given frequency and amplitude.
std::vector<float> ToneSamples(int frames, int channels, int rate, double hz, float amplitude);

// An in-memory file served through the audio library's file callbacks; it
// counts the bytes read and whether it was closed. The length callback
// leaves the read position at the end, as the game's pack reader does.
struct MemoryFile {
    std::string bytes;
    uint64_t pos = 0;
    uint64_t bytesRead = 0;
    bool closed = false;
};
struct MemoryFileCallbacks {
    static void Close(void* user);
    static uint64_t Length(void* user);
    static uint32_t Read(void* buffer, uint32_t length, void* user);
    static bool Seek(uint64_t offset, void* user);
};

} // namespace test
