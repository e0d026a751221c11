#pragma once

// The effect file reader: turns the XML of an effect file (FORMAT.md) into
// immutable emitter descriptions shared by every emitter made from them.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace particles {

// Limits that keep a hostile file from asking for unbounded work or memory.
inline constexpr int kMaxLayers = 16;
inline constexpr int kMaxFrames = 256;
inline constexpr int kMaxKeys = 16;
inline constexpr int kMaxFrameSide = 8192;
inline constexpr int kMaxParticlesPerLayer = 20000;
inline constexpr double kMaxRate = 100000.0;         // particles per second
inline constexpr double kMaxLife = 3600000.0;        // milliseconds
inline constexpr double kMaxDuration = 86400000.0;   // milliseconds

struct FrameDef {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes; // encoded image
};

struct ColourKey {
    float at = 0; // fraction of the particle's life, 0..1
    float r = 1, g = 1, b = 1;
};

struct AlphaKey {
    float at = 0;
    float value = 1; // 0..1
};

struct LayerDef {
    double rate = 0;        // particles per second
    int capacity = 1;       // most particles alive at once
    float life = 1000;      // milliseconds
    float lifeVar = 0;
    float speed = 0;        // pixels per second
    float speedVar = 0;
    float angle = 0;        // degrees, clockwise on screen from +x
    float spread = 0;       // degrees, the whole cone
    float gravityX = 0;     // pixels per second squared
    float gravityY = 0;
    float size = 16;        // pixels at birth
    float sizeEnd = 16;     // pixels at death
    float sizeVar = 0;      // fraction, 0..1
    float rotation = 0;     // degrees at birth
    float rotationVar = 0;
    float spin = 0;         // degrees per second
    float spinVar = 0;
    float frameFps = 0;     // 0: each particle keeps one random frame
    bool additive = false;
    std::vector<ColourKey> colours;
    std::vector<AlphaKey> alphas;
    std::vector<FrameDef> frames;
};

struct EmitterDef {
    std::string name;
    double duration = 1000; // milliseconds of emission per run
    bool loop = false;
    bool interpolation = true;
    double step = 1000.0 / 60.0; // milliseconds
    bool positionMode = false;
    bool directionMode = false;
    std::vector<LayerDef> layers;
};

struct FolderDef {
    struct Entry {
        bool isEmitter = false;
        std::string name;
        std::unique_ptr<FolderDef> folder;           // folders
        std::shared_ptr<const EmitterDef> emitter;   // valid emitters
        std::string error;                           // invalid emitters: why
    };
    std::string name;
    FolderDef* parent = nullptr;
    std::vector<Entry> entries;
};

// Reads a whole effect file. Null, with the reason in `error`, when the data
// is not an effect file. An emitter whose description is wrong does not fail
// the file: its entry carries the reason instead of a description.
std::unique_ptr<FolderDef> ReadParticleFile(const void* data, size_t size, std::string& error);

// Standard base64 (RFC 4648 alphabet, '=' padding); white space is skipped.
bool DecodeBase64(std::string_view text, std::vector<unsigned char>& out);
std::string EncodeBase64(const unsigned char* data, size_t size);

} // namespace particles
