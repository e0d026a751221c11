#pragma once

// What the demo's music generators share: note pitches and writing a mono
// track as Ogg Vorbis, its peak brought down to 0.9 when it is louder.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace music {

// The frequency of the note this many semitones from A4 (440 Hz).
inline double Frequency(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Writes the samples (mono, at the rate given) to path, saying on stdout
// what it wrote and on stderr what it could not.
inline bool WriteOgg(const std::string& path, std::vector<float> samples, int rate, double quality)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    if (peak > 0.9f)
        for (float& s : samples)
            s *= 0.9f / peak;
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    const sf_count_t written = sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
    const bool closed = sf_close(file) == 0;
    if (written != sf_count_t(samples.size()) || !closed) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s %.1f s\n", path.c_str(), double(samples.size()) / rate);
    return true;
}

} // namespace music
