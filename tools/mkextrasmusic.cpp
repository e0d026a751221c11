// Writes the demo's soundtrack for the extras window's Music tab:
// extras/music/Tindervale_Track_1.ogg to _3.ogg, three short pieces of a few
// seconds each. They are the sounds "Track_1" to "Track_3" of the "Extras"
// group, and the files the tab's Load button copies (files prefix
// "Tindervale_", pattern prefix + "Track_" + n + "*").
// Each is a little melody of soft plucked notes over a held bass note, and
// ends in silence so one track runs into the next without a click.
// Usage: mkextrasmusic <resources folder>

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

// Adds a plucked note (a decaying tone with a softer octave above) starting
// at the second given.
void AddNote(std::vector<float>& samples, double start, double length, double frequency, double volume,
    double decay)
{
    const size_t first = size_t(start * kRate);
    const size_t count = size_t(length * kRate);
    for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.01);
        const double release = std::min(1.0, (length - t) / 0.05);
        const double envelope = attack * release * std::exp(-t * decay);
        const double tone = std::sin(2 * kPi * frequency * t) + 0.25 * std::sin(2 * kPi * 2 * frequency * t);
        samples[first + i] += float(volume * envelope * tone);
    }
}

struct Track {
    const char* file;
    int bass;                 // semitones from A4, held under the melody
    double beat;              // seconds per melody note
    std::vector<int> melody;  // semitones from A4
};

bool WriteTrack(const std::string& path, const Track& track)
{
    const double length = track.beat * double(track.melody.size()) + 0.8; // the last note's tail
    std::vector<float> samples(size_t(length * kRate), 0.0f);
    AddNote(samples, 0.0, length - 0.1, Frequency(track.bass), 0.15, 0.6);
    for (size_t i = 0; i < track.melody.size(); ++i)
        AddNote(samples, double(i) * track.beat, track.beat + 0.7, Frequency(track.melody[i]), 0.2, 3.0);
    return music::WriteOgg(path, std::move(samples), kRate, 0.1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkextrasmusic <resources folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/extras/music";
    std::error_code error;
    std::filesystem::create_directories(folder, error);

    const Track tracks[] = {
        // A rising figure in C major.
        { "Tindervale_Track_1.ogg", -21, 0.3, { 3, 7, 10, 15, 14, 10, 7, 10, 12, 8, 5, 3 } },
        // A slow minor line.
        { "Tindervale_Track_2.ogg", -24, 0.45, { 0, 3, 7, 5, 3, 2, 0, -2 } },
        // A quick dance in G.
        { "Tindervale_Track_3.ogg", -14, 0.22, { 10, 14, 17, 14, 10, 14, 17, 22, 21, 17, 14, 12, 10, 14, 10 } },
    };
    for (const Track& track : tracks)
        if (!WriteTrack(folder + "/" + track.file, track))
            return 1;
    return 0;
}
