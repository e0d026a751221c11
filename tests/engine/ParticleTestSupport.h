#pragma once

// Helpers of the particle system tests: effect files with real pictures, a
// recording atlas, and a fixture that gives every test a clean manager.

#include "app/Random.h"
#include "engine/MP_Manager.h"
#include "engine/Particle.h"
#include "tests/platform/particles/EffectText.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ptest {

// A PNG file of width x height top-down pixels 0xAABBGGRR (red in the low
// byte), as the effect tool writes frames.
std::string MakePng(int width, int height, const std::vector<uint32_t>& rgba);
std::string Base64(const std::string& bytes);
// A <frame> of the picture, declared as width x height (the picture's own
// size unless given).
std::string PngFrame(int width, int height, const std::vector<uint32_t>& rgba, int declaredWidth = 0,
    int declaredHeight = 0);

// What a recording atlas was asked to do, in order.
struct AtlasCall {
    int atlas;       // the atlas's serial number (creation order)
    std::string what; // "bind", "additive", "normal", "quad", "flush", "begin", "end", "frame", "clear", "delete"
};

// An atlas without textures that records its calls and puts quads into the
// quad buffer like the real one.
class RecordingAtlas : public MP_Atlas {
public:
    RecordingAtlas(int serial, int width, int height, std::vector<AtlasCall>* log)
        : serial(serial), width(width), height(height), log_(log)
    {
    }
    void DeleteTexture() override { Log("delete"); }
    void LoadFrame(const particles::AtlasChange&) override { Log("frame"); }
    void ClearArea(const particles::AtlasChange&) override { Log("clear"); }
    void BeginEmitter(MP_Emitter&) override { Log("begin"); }
    void EndEmitter(MP_Emitter&) override { Log("end"); }
    void BindTexture() override { Log("bind"); }
    void FlushQuads() override
    {
        Log("flush");
        flushedQuads += OpenGLBuffer::Global().Count();
        OpenGLBuffer::Global().Clear();
    }
    void AddQuad(const particles::ParticleQuad& quad) override
    {
        if (particles::QuadVertex* v = OpenGLBuffer::Global().NextQuad())
            particles::ToQuadVertices(quad, v);
    }
    void SetAdditive(bool on) override { Log(on ? "additive" : "normal"); }

    int serial;
    int width;
    int height;
    int flushedQuads = 0;

private:
    void Log(const char* what)
    {
        if (log_)
            log_->push_back(AtlasCall { serial, what });
    }
    std::vector<AtlasCall>* log_;
};

// Puts the manager into its state after the board's initialisation, with a
// seeded runtime; with a log, atlases are recording ones (else textures).
void StartManager(std::vector<AtlasCall>* log, std::vector<RecordingAtlas*>* made);
// Destroys every emitter and atlas and restores the defaults.
void StopManager();

// Writes an effect file into the folder.
std::string WriteEffect(const test::TempDir& dir, const std::string& name, const std::string& text);
// Loads the file into the system (as a particle node does).
bool Load(ENG_Particle& system, const std::string& path);
// Live particles of every emitter of the system.
int ParticleCount(const ENG_Particle& system);
MP_Emitter* Emitter(particles::EmitterHandle handle);

// Every test starts from a manager with the game's settings (Init), a
// manual clock, a seeded random source, no emitters and recording atlases;
// the manager is destroyed afterwards.
class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string WriteEffect(const std::string& name, const std::string& text)
    {
        return ptest::WriteEffect(dir, name, text);
    }
    // One UpdateAll after the clock moved by ms.
    void Step(uint32_t ms);

    // The manager, as the board's step makes it, for this test alone.
    Owned<MP_Manager> managerMade;
    MP_Manager& manager = managerMade.Make();
    test::TempDir dir;
    test::ScopedClock clock;
    Random random { 1234 };
    std::vector<AtlasCall> atlasCalls;
    std::vector<RecordingAtlas*> atlases; // every atlas made, in order (owned by the manager)
};

} // namespace ptest
