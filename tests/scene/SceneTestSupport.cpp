/*
 * Starts one engine for the whole test program, gives each test its own folder, log and resources
 * on top of it, and reads drawn frames back as pixels. Both SetUp methods call Engine first, then
 * make the text tables, publish the resources and open the log; both TearDown methods end through
 * or begin with ReleaseResources. The engine, its fonts and the settings are shared by all tests,
 * so what a test changes there has to be undone. DrawLayers draws into that engine's window and
 * fills a Frame.
 */
#include "tests/scene/SceneTestSupport.h"

#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/DebugLog.h"
#include "engine/EngineLib.h"
#include "engine/Rendering.h"
#include "engine/TTFFontManager.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"
#include "engine/window/Window.h"
#include "scene/ComplexNodeManager.h"
#include "tests/support/EngineObjects.h"
#include "tests/support/ProcessServices.h"

#include <FreeImage.h>
#include <GL/gl.h>

#include <algorithm>
#include <filesystem>

namespace scenetest {

namespace {

// The started engine with what it is started with: made by the first test
// that asks for it, ended after the others.
struct StartedEngine {
    // Declared before the engine, so it is built first and destroyed last.
    test::EngineObjects objects;
    Owned<CEngineLib> engine;
};
std::unique_ptr<StartedEngine> g_engine;

// Finalises the engine once every test has run.
class EngineEnvironment : public ::testing::Environment {
public:
    // Runs before static objects are destroyed. If no test asked for the engine, the pointer is
    // null and nothing happens.
    void TearDown() override { g_engine.reset(); }
};

// Environments have to be added before the tests run, hence at static initialisation. The test
// framework owns and deletes the object; the comma only turns the call into a value.
const bool kEnvironmentRegistered = (::testing::AddGlobalTestEnvironment(new EngineEnvironment), true);

// The engine outlives every single test, so it cannot use a test's folder, which goes with its
// fixture.
test::TempDir& EngineFolder()
{
    static test::TempDir folder;
    return folder;
}

// Drops a fixture's resources with the cached surfaces they made, the
// textures they left to upload and the log and text tables they opened.
void ReleaseResources(GameObjects& objects, std::unique_ptr<SharedResources>& resources)
{
    resources->ClearSurfaceCache();
    // The game objects were given a reference to the resources, so they close before the resources
    // are deleted.
    objects.Close();
    resources.reset();
    ENG_Textures::RunPosted();
    test::RenewLog();
    // The test's own folder is about to disappear; later code must not resolve paths against it.
    SetResourcesFolder("resources/");
}

} // namespace

CEngineLib* Engine()
{
    // The lambda runs on the first call only; later calls answer the same pointer.
    static CEngineLib* engine = [] {
        (void)kEnvironmentRegistered;
        // Gives Init a fixed screen of 1280 x 1024 at 96 dpi, so the result does not depend on the
        // machine. It is removed again right after Init.
        Platform::Instance()->SetScreenQuery([](Platform::ScreenInfo& info) {
            info = Platform::ScreenInfo { 1280, 1024, 96.0f, 96.0f };
            return true;
        });
        g_engine = std::make_unique<StartedEngine>();
        CEngineLib* created = &g_engine->engine.Make();
        created->Init(Platform::WideFromUtf8(EngineFolder().str() + "/"), L"Scene test", false, false, false, 0);
        Platform::Instance()->SetScreenQuery(nullptr);
        TTF_FontManager* fonts = TTF_FontManager::Instance();
        fonts->AddFont(20, "sans", test::ResourcesPath("fonts/DejaVuSans.ttf"), false, false);
        fonts->AddFont(24, "serif", test::ResourcesPath("fonts/DejaVuSerif.ttf"), false, false);
        return created;
    }();
    return engine;
}

void SceneTest::SetUp()
{
    Engine();
    texts.Make();
    folder = dir.str() + "/res/";
    resources = std::make_unique<SharedResources>(folder, folder);
    objects.PublishResources(*resources);
    SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
    VarDB::Instance()->Clear();
    SetResourceSearchFolder("");
}

void SceneTest::TearDown()
{
    ReleaseResources(objects, resources);
    // DemoTest does not clear the settings in its SetUp, so they must not be left behind here.
    VarDB::Instance()->Clear();
    SetResourceSearchFolder("");
}

std::string SceneTest::Write(const std::string& relative, const std::string& content)
{
    return dir.Write("res/" + relative, content);
}

std::string SceneTest::WritePicture(const std::string& relative, int width, int height,
    const std::function<uint32_t(int, int)>& pixel)
{
    // The empty write yields the full path; FreeImage then writes the picture over it.
    std::string path = Write(relative, "");
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 32);
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            // The colour has red in its lowest byte, as Rgba packs it. The FI_RGBA constants give
            // each channel's place in FreeImage's own byte order.
            row[x * 4 + FI_RGBA_RED] = BYTE(c);
            row[x * 4 + FI_RGBA_GREEN] = BYTE(c >> 8);
            row[x * 4 + FI_RGBA_BLUE] = BYTE(c >> 16);
            row[x * 4 + FI_RGBA_ALPHA] = BYTE(c >> 24);
        }
    }
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0)) << path;
    FreeImage_Unload(bitmap);
    return path;
}

std::string SceneTest::WriteSolid(const std::string& relative, int width, int height, uint32_t rgba)
{
    return WritePicture(relative, width, height, [rgba](int, int) { return rgba; });
}

std::string SceneTest::WriteMap(const std::string& name, const std::string& nodes, const std::string& mapAttributes)
{
    return Write("maps/" + name, "<map " + mapAttributes + "><nodes>" + nodes + "</nodes></map>");
}

std::vector<std::string> SceneTest::Log() const { return test::LogTexts(dir.str() + "/sysdebug.log"); }

int SceneTest::CountLog(const std::string& text) const { return test::CountContaining(Log(), text); }

std::vector<std::string> SceneTest::Warnings() const
{
    std::vector<std::string> warnings;
    const std::string prefix = "!Warning: ";
    for (const std::string& line : Log())
        if (line.rfind(prefix, 0) == 0)
            warnings.push_back(line.substr(prefix.size()));
    return warnings;
}

void DemoTest::SetUp()
{
    Engine();
    texts.Make();
    std::string demo = test::ResourcesPath("");
    resources = std::make_unique<SharedResources>(demo, demo);
    objects.PublishResources(*resources);
    SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
    // Registered once, with the result kept: if it fails, every later test of this fixture fails
    // here too.
    static const bool fonts = resources->AddTTFFont();
    ASSERT_TRUE(fonts);
    zones.Make();
    ComplexNodeManager::EnableMapZones();
    // Made here and not as a plain member, so that it comes after the engine and can be destroyed
    // before the resources.
    particles.emplace();
}

// Undoes SetUp in reverse: particles, the zone port, the manager behind it, and the resources
// last.
void DemoTest::TearDown()
{
    particles.reset();
    ComplexNodeManager::DisableMapZones();
    zones.Reset();
    ReleaseResources(objects, resources);
}

std::vector<std::string> DemoTest::Warnings() const
{
    std::vector<std::string> found;
    // These lines still carry their time prefix, so the mark is looked for anywhere in the line.
    for (const std::string& line : test::ReadLines(dir.str() + "/sysdebug.log"))
        if (line.find("!Warning") != std::string::npos)
            found.push_back(line);
    return found;
}

std::array<int, 4> Frame::At(int x, int y) const
{
    // No channel can be -1, so a point outside the frame differs from every real colour.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return { -1, -1, -1, -1 };
    // Four bytes per pixel: in a frame 1024 wide, (3, 2) starts at (2 * 1024 + 3) * 4 = 8204.
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return { p[0], p[1], p[2], p[3] };
}

bool Frame::SavePng(const std::string& path) const
{
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 32);
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            row[x * 4 + FI_RGBA_RED] = p[0];
            row[x * 4 + FI_RGBA_GREEN] = p[1];
            row[x * 4 + FI_RGBA_BLUE] = p[2];
            // The frame's own alpha is ignored, so the saved picture is opaque.
            row[x * 4 + FI_RGBA_ALPHA] = 255;
        }
    }
    bool ok = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0) != 0;
    FreeImage_Unload(bitmap);
    return ok;
}

void Frame::Keep(const std::string& name) const
{
    std::string folder = std::string(TV_BINARY_DIR) + "/test-frames";
    std::filesystem::create_directories(folder);
    SavePng(folder + "/" + name + ".png");
}

Frame DrawLayers(const std::vector<int>& layers)
{
    CEngineLib* engine = Engine();
    OpenGLRender& gl = *engine->render->backEnd;
    // The GL calls below act on the current context, which must be this window's.
    engine->window->MakeMainContextCurrent();
    gl.SetDefaultState();
    engine->render->BeginFrame();
    gl.SetViewport(0, 0, gl.windowWidth, gl.windowHeight);
    // The middle of 1024 x 768, which puts design point (0, 0) in the window's corner.
    gl.ApplyCamera(ENG_Camera2d(512, 384));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int layer : layers)
        Rendering::Instance()->RenderLayer(layer);
    glFinish();
    Frame frame;
    frame.width = gl.windowWidth;
    frame.height = gl.windowHeight;
    frame.rgba.resize(size_t(frame.width) * frame.height * 4);
    std::vector<uint8_t> bottomUp(frame.rgba.size());
    // The frame has not been swapped to the front, so it is still in the back buffer.
    glReadBuffer(GL_BACK);
    // Rows follow each other without padding, as rowBytes assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t rowBytes = size_t(frame.width) * 4;
    // GL delivers the bottom row first: with 768 rows, y = 0 is copied from row 767.
    for (int y = 0; y < frame.height; ++y)
        std::copy_n(&bottomUp[size_t(frame.height - 1 - y) * rowBytes], rowBytes, &frame.rgba[size_t(y) * rowBytes]);
    return frame;
}

} // namespace scenetest
