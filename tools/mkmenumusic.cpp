// Writes the demo's main-menu music (music/menu.ogg): a calm loop of
// sixteen seconds, a slow arpeggio over a held chord per bar, each note a
// soft bell (two partials under an exponential decay). The loop ends where
// it starts, in silence after the last bar's decay, so it repeats without
// a click.
// Usage: mkmenumusic <resources folder>

#include "tools/MusicWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using music::Frequency;

// Adds a bell-like note starting at the second given.
void AddNote(std::vector<float>& samples, double start, double length, double frequency, double volume)
{
    const size_t first = size_t(start * kRate);
    const size_t count = size_t(length * kRate);
    for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.02);
        const double release = std::min(1.0, (length - t) / 0.05);
        const double envelope = attack * release * std::exp(-t * 2.2);
        const double tone = std::sin(2 * kPi * frequency * t) + 0.3 * std::sin(2 * kPi * 2 * frequency * t);
        samples[first + i] += float(volume * envelope * tone);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkmenumusic <resources folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/music";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/menu.ogg";

    // Four bars of four seconds: A minor, F, C, G (semitones from A4).
    const std::vector<std::vector<int>> chords = { { -12, -9, -5, 0 }, { -16, -12, -9, -4 }, { -21, -17, -14, -9 },
        { -14, -10, -7, -2 } };
    const double bar = 4.0;
    std::vector<float> samples(size_t(bar * double(chords.size()) * kRate), 0.0f);
    for (size_t b = 0; b < chords.size(); ++b) {
        const double start = double(b) * bar;
        AddNote(samples, start, bar - 0.1, Frequency(chords[b][0] - 12), 0.18);
        for (int step = 0; step < 8; ++step) {
            const int note = chords[b][size_t(step % 4 == 3 ? 1 : step % 4)];
            AddNote(samples, start + step * 0.5, 1.4, Frequency(note + (step >= 4 ? 12 : 0)), 0.12);
        }
    }
    return music::WriteOgg(path, std::move(samples), kRate, 0.2) ? 0 : 1;
}
