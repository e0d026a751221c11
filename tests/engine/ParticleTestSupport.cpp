/*
 * Builds the effect pictures for particle tests and resets the shared particle manager around each
 * test. Pixels go through MakePng and Base64 into the frame text that PngFrame returns, which a
 * test can write to a file and hand to Load. The manager is a singleton, so its atlas factory,
 * load listener and pause flag outlast a single call and have to be put back. The fixture does
 * this by pairing StartManager in SetUp with StopManager in TearDown.
 */
#include "tests/engine/ParticleTestSupport.h"

#include <FreeImage.h>

#include <thread>

namespace ptest {

// Returns an empty string if allocation or saving fails. The caller must supply at least width *
// height pixels, as the size is not checked.
std::string MakePng(int width, int height, const std::vector<uint32_t>& rgba)
{
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 32);
    if (!bitmap)
        return {};
    for (int y = 0; y < height; ++y) {
        // The bitmap's rows run bottom-up.
        BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t c = rgba[size_t(y) * size_t(width) + size_t(x)];
            // The FI_RGBA_ offsets follow the library's channel order on the platform. For
            // example, 0x80FF0010 gives red 0x10, green 0, blue 0xFF and alpha 0x80.
            row[x * 4 + FI_RGBA_RED] = BYTE(c);
            row[x * 4 + FI_RGBA_GREEN] = BYTE(c >> 8);
            row[x * 4 + FI_RGBA_BLUE] = BYTE(c >> 16);
            row[x * 4 + FI_RGBA_ALPHA] = BYTE(c >> 24);
        }
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    std::string bytes;
    if (FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, 0)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        // The acquired pointer belongs to the memory stream, so the bytes are copied out before it
        // is closed.
        if (FreeImage_AcquireMemory(memory, &data, &size))
            bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
    return bytes;
}

std::string Base64(const std::string& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The uint8_t casts keep bytes from 0x80 up from sign-extending into the other bits. "Man"
        // becomes 0x4D616E, digits 19, 22, 5 and 46, or "TWFu".
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6)
            out += kDigits[(n >> k) & 63];
    }
    // One byte left over gives two digits and two pads: "M" becomes "TQ==".
    if (i + 1 == bytes.size()) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += kDigits[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string PngFrame(int width, int height, const std::vector<uint32_t>& rgba, int declaredWidth, int declaredHeight)
{
    return fx::Frame(declaredWidth ? declaredWidth : width, declaredHeight ? declaredHeight : height,
        Base64(MakePng(width, height, rgba)));
}

void StartManager(std::vector<AtlasCall>* log, std::vector<RecordingAtlas*>* made)
{
    MP_Manager& manager = *MP_Manager::Instance();
    manager.Destroy();
    ENG_Particle::Init();
    std::lock_guard lock(manager.Mutex());
    manager.Runtime().Seed(7);
    if (log) {
        // With a log, made must be non-null too. Both are captured as raw pointers and must
        // outlive the factory and its atlases.
        manager.SetAtlasFactory([log, made](int width, int height) -> std::unique_ptr<MP_Atlas> {
            // The size before the push is the serial, so it equals the atlas's index in made.
            auto atlas = std::make_unique<RecordingAtlas>(int(made->size()), width, height, log);
            made->push_back(atlas.get());
            return atlas;
        });
    } else {
        manager.SetAtlasFactory(nullptr);
    }
    SetGlobalPauseFlag(false);
}

void StopManager()
{
    MP_Manager& manager = *MP_Manager::Instance();
    manager.Destroy();
    manager.SetAtlasFactory(nullptr);
    manager.SetImageManager(nullptr);
    SetGlobalPauseFlag(false);
}

std::string WriteEffect(const test::TempDir& dir, const std::string& name, const std::string& text)
{
    return dir.Write(name, text);
}

bool Load(ENG_Particle& system, const std::string& path)
{
    MP_Manager& manager = *MP_Manager::Instance();
    manager.SetLoadListener(&system);
    bool ok = manager.LoadFile(path);
    manager.SetLoadListener(nullptr);
    return ok;
}

int ParticleCount(const ENG_Particle& system)
{
    MP_Manager& manager = *MP_Manager::Instance();
    std::lock_guard lock(manager.Mutex());
    int n = 0;
    for (particles::EmitterHandle handle : system.GetEmitters())
        n += manager.Runtime().ParticleCount(handle);
    return n;
}

MP_Emitter* Emitter(particles::EmitterHandle handle) { return MP_Manager::Instance()->FindEmitter(handle); }

void ParticleTest::SetUp()
{
    InstallRandom(&random);
    StartManager(&atlasCalls, &atlases);
    // The frame clock starts from here.
    ENG_Particle::UpdateAll();
}

void ParticleTest::TearDown()
{
    // Stopping comes first, while atlasCalls still exists for recording atlases to log into and
    // the test's random source is still installed.
    StopManager();
    InstallRandom(nullptr);
}

void ParticleTest::Step(uint32_t ms)
{
    clock.clock.Advance(ms);
    ENG_Particle::UpdateAll();
}

} // namespace ptest
