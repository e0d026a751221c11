// Writes the demo's level music beside the valley's and the room's themes:
// music/attic.ogg (the attic's search: slow plucks in D minor over a low
// drone) and music/puzzles.ogg (every puzzle's level: a light arpeggio that
// climbs and falls). Each is a loop of twelve seconds that ends in silence
// after its last note's decay, so it repeats without a click.
// Usage: mklevelmusic <resources folder>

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
constexpr double kLength = 12.0;

using music::Frequency;

// A plucked note: a fast attack, an exponential decay and a soft overtone.
void AddNote(std::vector<float>& samples, double start, double length, double frequency, double volume, double decay)
{
    const size_t first = size_t(start * kRate);
    const size_t count = size_t(length * kRate);
    for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.01);
        const double release = std::min(1.0, (length - t) / 0.05);
        const double envelope = attack * release * std::exp(-t * decay);
        const double tone = std::sin(2 * kPi * frequency * t) + 0.25 * std::sin(2 * kPi * 3 * frequency * t);
        samples[first + i] += float(volume * envelope * tone);
    }
}

std::vector<float> Attic()
{
    std::vector<float> samples(size_t(kLength * kRate), 0.0f);
    // A drone on D that swells and fades within the loop.
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double swell = std::sin(kPi * t / kLength);
        samples[i] += float(0.05 * swell * std::sin(2 * kPi * Frequency(-19) * t));
    }
    // D minor plucks, one every three quarters of a second, wandering.
    const int notes[] = { -7, -4, 0, -4, -2, -7, -9, -4, -7, 0, 3, 0, -2, -4, -7 };
    for (size_t n = 0; n < std::size(notes); ++n)
        AddNote(samples, 0.2 + double(n) * 0.75, 1.5, Frequency(notes[n]), 0.16, 3.0);
    return samples;
}

std::vector<float> Puzzles()
{
    std::vector<float> samples(size_t(kLength * kRate), 0.0f);
    // C, A minor, F, G: four bars of eight notes up and down each chord.
    const int chords[4][3] = { { -9, -5, -2 }, { -12, -9, -5 }, { -16, -12, -9 }, { -14, -10, -7 } };
    for (int bar = 0; bar < 4; ++bar) {
        const int order[8] = { 0, 1, 2, 3, 2, 1, 0, 1 };
        for (int step = 0; step < 8; ++step) {
            const int which = order[step];
            const int note = which == 3 ? chords[bar][0] + 12 : chords[bar][which];
            AddNote(samples, double(bar) * 2.8 + step * 0.35, 0.9, Frequency(note), 0.12, 4.5);
        }
        AddNote(samples, double(bar) * 2.8, 2.7, Frequency(chords[bar][0] - 12), 0.1, 1.2);
    }
    return samples;
}

bool Write(const std::string& path, std::vector<float> samples)
{
    return music::WriteOgg(path, std::move(samples), kRate, 0.2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mklevelmusic <resources folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/music";
    std::filesystem::create_directories(folder);
    const bool attic = Write(folder + "/attic.ogg", Attic());
    const bool puzzles = Write(folder + "/puzzles.ogg", Puzzles());
    return attic && puzzles ? 0 : 1;
}
