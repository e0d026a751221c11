/*
 * Supplies audio test data from two sides: as encoded files on disk and as bytes served from
 * memory. The generators fill vectors of interleaved samples, and WriteSound encodes such a vector
 * through libsndfile, so both need the same channel count. The callbacks get their MemoryFile
 * through the user pointer and share its read position, which Length, Read and Seek move.
 */
#include "tests/support/SoundFixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace test {

std::string WriteSound(const std::string& path, SoundFormat format, int rate, int channels,
                       const std::vector<float>& samples)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    switch (format) {
    case SoundFormat::WavFloat: info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT; break;
    case SoundFormat::Wav16: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case SoundFormat::OggVorbis: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case SoundFormat::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    case SoundFormat::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
    }
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    // EXPECT and not ASSERT, which needs a function returning void: the test is marked failed and
    // the path still goes back.
    EXPECT_NE(sf, nullptr) << "cannot write " << path << ": " << sf_strerror(nullptr);
    if (!sf)
        return path;
    // The call counts frames, not samples: 8 samples on 2 channels are 4 frames.
    sf_writef_float(sf, samples.data(), sf_count_t(samples.size() / size_t(channels)));
    sf_close(sf);
    return path;
}

std::vector<float> ConstantSamples(int frames, int channels, float value)
{
    return std::vector<float>(size_t(frames) * size_t(channels), value);
}

std::vector<float> RampSamples(int frames, int channels)
{
    std::vector<float> out(size_t(frames) * size_t(channels));
    // With 4 frames the ramp holds 0, 0.25, 0.5 and 0.75.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[size_t(i) * size_t(channels) + size_t(c)] = float(i) / float(frames);
    return out;
}

std::vector<float> ToneSamples(int frames, int channels, int rate, double hz, float amplitude)
{
    std::vector<float> out(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i) {
        // The phase comes from the frame's index, so no rounding error adds up: at 1000 Hz and a
        // rate of 8000, frame 2 is the first peak.
        float v = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / double(rate)));
        for (int c = 0; c < channels; ++c)
            out[size_t(i) * size_t(channels) + size_t(c)] = v;
    }
    return out;
}

void MemoryFileCallbacks::Close(void* user) { static_cast<MemoryFile*>(user)->closed = true; }

uint64_t MemoryFileCallbacks::Length(void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    f->pos = f->bytes.size();
    return f->bytes.size();
}

uint32_t MemoryFileCallbacks::Read(void* buffer, uint32_t length, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    // The inner min keeps the subtraction from wrapping when the position lies past the end. With
    // 10 bytes, position 8 and length 4, n is 2; at the end it is 0.
    uint64_t n = std::min<uint64_t>(length, f->bytes.size() - std::min<uint64_t>(f->pos, f->bytes.size()));
    if (n)
        std::memcpy(buffer, f->bytes.data() + f->pos, size_t(n));
    f->pos += n;
    f->bytesRead += n;
    return uint32_t(n);
}

bool MemoryFileCallbacks::Seek(uint64_t offset, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    // The end itself is a valid offset, where the next read gives 0 bytes; a refused seek leaves
    // the position as it was.
    if (offset > f->bytes.size())
        return false;
    f->pos = offset;
    return true;
}

} // namespace test
