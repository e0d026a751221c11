#pragma once

#include "game/GameObjects.h"
#include "app/UTFTextMap.h"
#include "quest/SharedResources.h"
#include "scene/ComplexNodeManager.h"
#include "tests/support/BoardObjects.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CEngineLib;

namespace scenetest {

// The engine started once for the whole test program on the offscreen
// display (window 1024 x 768), with the demo's fonts registered as "sans"
// (20 pixels) and "serif" (24 pixels). Finalised when the program ends.
CEngineLib* Engine();

// 0xAABBGGRR.
constexpr uint32_t Rgba(int r, int g, int b, int a = 255)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// A resources folder of its own per test, published as the resource
// configuration (with the shared surface cache), and the game log in it.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the resources folder; answers its full path.
    std::string Write(const std::string& relative, const std::string& content);
    // A PNG picture; the function gives each pixel (x, y from the top).
    std::string WritePicture(const std::string& relative, int width, int height,
        const std::function<uint32_t(int x, int y)>& pixel);
    std::string WriteSolid(const std::string& relative, int width, int height, uint32_t rgba);
    // "<map><nodes>" + nodes + "</nodes></map>" under maps/.
    std::string WriteMap(const std::string& name, const std::string& nodes, const std::string& mapAttributes = "");
    // "resources/" + relative, as data files name their files.
    static std::string Res(const std::string& relative) { return "resources/" + relative; }

    // The game log's lines without their time prefix.
    std::vector<std::string> Log() const;
    int CountLog(const std::string& text) const;
    // The warnings (without their "!Warning: " prefix).
    std::vector<std::string> Warnings() const;

    test::TempDir dir;
    std::string folder;
    // The text tables, empty until a test loads some.
    Owned<UTFTextMap> texts;
    std::unique_ptr<SharedResources> resources;
    // The resources published; a test builds more of the game on it.
    GameObjects objects;
};

// The demo game's own resources published as the resource configuration,
// its fonts registered (once for the program: they stay registered) and the
// zoom-zone port installed for its maps; the game log in a folder of
// its own.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game log's warning lines, whole.
    std::vector<std::string> Warnings() const;

    test::TempDir dir;
    Owned<UTFTextMap> texts;
    std::unique_ptr<SharedResources> resources;
    GameObjects objects;
    Owned<ComplexNodeManager> zones;
    // The demo's maps have particles.
    std::optional<test::ParticleManager> particles;
};

// The back buffer of the engine's window: RGBA, rows from the top.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    std::array<int, 4> At(int x, int y) const;
    bool SavePng(const std::string& path) const;
    // Keeps the frame as test-frames/<name>.png in the build tree for a look.
    void Keep(const std::string& name) const;
};
// Clears the window, draws the given render layers through a camera
// showing the 1024 x 768 design 1:1, and reads the frame back.
Frame DrawLayers(const std::vector<int>& layers);

} // namespace scenetest
