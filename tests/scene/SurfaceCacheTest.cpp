#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "quest/SharedResources.h"
#include "scene/SurfaceCache.h"
#include "app/SystemDebug.h"
#include "engine/DebugLog.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/render/Render.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The cache over a surface manager without a window: surfaces are decoded
// and laid out at once, their uploads wait (and are dropped at the end).
struct SurfaceCacheTest : ::testing::Test {
    test::TempDir dir;
    std::string folder;
    ENG_Render render;
    ENG_ImageManager images;
    ENG_SurfaceManager surfaces;
    std::unique_ptr<SurfaceCache> cache;
    Owned<DebugLog> engineLog;

    void SetUp() override
    {
        folder = dir.str() + "/res/";
        std::string picture = test::ReadFile(test::DataPath("images/picture.png"));
        dir.Write("res/Images/Pic.png", picture);
        dir.Write("res/images/other.png", picture);
        dir.Write("res/images/alpha.png", test::ReadFile(test::DataPath("images/alpha.png")));
        SetResourcesFolder(folder);
        SystemDebug::Instance()->Open(1, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        engineLog.Make().Open(Platform::WideFromUtf8(dir.str() + "/"), 0);
        render.backEnd = std::make_unique<OpenGLRender>();
        render.backEnd->ready = 1;
        ASSERT_TRUE(images.Init());
        ASSERT_TRUE(surfaces.Init(&images, &render));
        cache = std::make_unique<SurfaceCache>();
        cache->SetSurfaceManager(&surfaces);
    }

    void TearDown() override
    {
        cache.reset();
        surfaces.End();
        images.End();
        ENG_Textures::DiscardPending();
        render.backEnd->ready = 0;
        test::RenewLog();
        engineLog.Reset();
        SetResourcesFolder("resources/");
    }

    std::string GameLog() { return test::ReadFile(dir.str() + "/sysdebug.log"); }
    std::string EngineLogText()
    {
        DebugLog::Instance()->Close();
        return test::ReadFile(dir.str() + "/debug.log");
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_F(SurfaceCacheTest, RelativeAndFullForms)
{
    SetResourcesFolder("resources/");
    EXPECT_EQ(SurfaceCache::RelativeForm("resources/Images/Cursor.png", true), "images/cursor.png");
    EXPECT_EQ(SurfaceCache::RelativeForm("Resources\\Images/Cursor.png", false), "Images/Cursor.png");
    EXPECT_EQ(SurfaceCache::RelativeForm("resourcesX/a.png", true), "resourcesx/a.png");
    EXPECT_EQ(SurfaceCache::FullPath("resources/Images/../A.PNG", true), "resources/a.png");
    EXPECT_EQ(SurfaceCache::FullPath("Images/A.png", false), "resources/Images/A.png");
    EXPECT_EQ(SurfaceCache::FullPath("/elsewhere/A.png", false), "/elsewhere/A.png");
}

TEST_F(SurfaceCacheTest, TwoSpellingsShareOneSurfaceOpenedByItsOwnPath)
{
    auto first = cache->GetSurface("resources/Images/Pic.png", true, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Width(), 32);
    auto second = cache->GetSurface("resources/images/PIC.PNG", true, false);
    EXPECT_EQ(second, first);
    EXPECT_EQ(cache->GetCachedCount(), 1u);
    // The file was opened by the path as written, not by the lower-case key.
    std::string log = EngineLogText();
    EXPECT_NE(log.find(folder + "Images/Pic.png"), std::string::npos) << log;

    // A first request in capitals loads too.
    auto upper = cache->GetSurface("resources/IMAGES/OTHER.PNG", false, false);
    EXPECT_TRUE(upper);
}

TEST_F(SurfaceCacheTest, TexturesAreFreedAtTheLastUnload)
{
    SurfaceCache::SurfacePtr users[3];
    for (auto& user : users)
        user = cache->GetSurface("resources/images/other.png", true, false);
    ENG_Surface* surface = users[0].get();
    ASSERT_TRUE(surface);
    for (int i = 0; i < 2; ++i) {
        cache->UnLoadSurface(users[i]);
        EXPECT_FALSE(users[i]);
        EXPECT_TRUE(surfaces.IsListed(surface)) << i;
        EXPECT_EQ(surface->Width(), 32);
    }
    cache->UnLoadSurface(users[2]);
    EXPECT_FALSE(users[2]);
    EXPECT_EQ(cache->GetCachedCount(), 0u);
    EXPECT_EQ(surfaces.GetSurfaceCount(), 0u);
}

TEST_F(SurfaceCacheTest, HitMaskDoesNotDependOnWhoLoadedFirst)
{
    auto withoutMask = cache->GetSurface("resources/images/alpha.png", false, false);
    // Made for the first request that wants it, not before.
    EXPECT_FALSE(withoutMask->HasHitMask());
    auto withMask = cache->GetSurface("resources/images/alpha.png", true, false);
    ASSERT_EQ(withoutMask, withMask);
    EXPECT_TRUE(withMask->HasHitMask());
    // The right half is transparent: a caller using the mask misses it, one
    // that does not hits the whole picture.
    EXPECT_TRUE(withMask->IsTransparentAt(20, 5, true));
    EXPECT_FALSE(withMask->IsTransparentAt(20, 5, false));
    EXPECT_FALSE(withMask->IsTransparentAt(5, 5, true));
}

// Interface windows load their maps while a DeferredPictures scope lives:
// their pictures know their sizes and are made when first wanted: drawn,
// hit-tested, or asked for by a scene.
TEST_F(SurfaceCacheTest, DeferredPicturesAreMadeWhenFirstWanted)
{
    SurfaceCache::SurfacePtr window, shared, gone;
    {
        DeferredPictures deferred;
        window = cache->GetSurface("resources/images/alpha.png", true, false);
        shared = cache->GetSurface("resources/images/other.png", false, false);
        gone = cache->GetSurface("resources/Images/Pic.png", false, false);
        // A missing file is reported at once, as out of the scope.
        EXPECT_FALSE(cache->GetSurface("resources/images/none.png", false, false));
    }
    EXPECT_EQ(Count(GameLog(), "LoadSurface: Error loading Resources:"), 1u);
    for (const auto& surface : { window, shared, gone }) {
        ASSERT_TRUE(surface);
        EXPECT_TRUE(surface->IsDeferred());
        EXPECT_EQ(surface->Width(), 32);
        EXPECT_EQ(surface->Height(), 32);
        EXPECT_FALSE(surface->HasHitMask());
    }
    EXPECT_EQ(surfaces.GetSurfaceCount(), 0u);

    // Hit-tested with its mask: made, mask and all.
    EXPECT_TRUE(window->IsTransparentAt(20, 5, true));
    EXPECT_FALSE(window->IsTransparentAt(5, 5, true));
    EXPECT_FALSE(window->IsDeferred());
    EXPECT_TRUE(surfaces.IsListed(window.get()));

    // Asked for by a scene (no scope): the same surface, made at once.
    auto scene = cache->GetSurface("resources/images/other.png", false, false);
    EXPECT_EQ(scene, shared);
    EXPECT_FALSE(shared->IsDeferred());
    EXPECT_TRUE(surfaces.IsListed(shared.get()));

    // One never made goes without a word.
    cache->UnLoadSurface(gone);
    EXPECT_EQ(cache->GetCachedCount(), 2u);
    EXPECT_EQ(Count(GameLog(), "Unloading"), 0u);
    EXPECT_EQ(Count(EngineLogText(), "Invalid Id"), 0u);
}

TEST_F(SurfaceCacheTest, PremultipliedCopyIsCachedApart)
{
    auto plain = cache->GetSurface("resources/images/other.png", true, false);
    auto premultiplied = cache->GetSurface("resources/images/other.png", true, true);
    ASSERT_TRUE(plain && premultiplied);
    EXPECT_NE(plain, premultiplied);
    EXPECT_EQ(cache->GetSurface("resources/images/other.png", true, true), premultiplied);
}

TEST_F(SurfaceCacheTest, MissingFileWarnsOncePerAsker)
{
    // Every request fails (nothing is cached), but the warning comes once
    // for each data file that names the picture, naming it.
    EXPECT_FALSE(cache->GetSurface("resources/images/missing.png", true, false));
    EXPECT_FALSE(cache->GetSurface("resources/images/missing.png", true, false));
    {
        DataFileScope asker(folder + "maps/room.xml");
        EXPECT_FALSE(cache->GetSurface("resources/images/missing.png", true, false));
        EXPECT_FALSE(cache->GetSurface("resources/images/missing.png", true, false));
    }
    EXPECT_EQ(cache->GetCachedCount(), 0u);
    std::string log = GameLog();
    const std::string line = "!Warning: LoadSurface: Error loading Resources:" + folder + "images/missing.png";
    EXPECT_EQ(Count(log, line + "\n"), 1u) << log;
    EXPECT_EQ(Count(log, line + " (asked by " + folder + "maps/room.xml)\n"), 1u) << log;
}

TEST_F(SurfaceCacheTest, CallerOwnedSurfacesAndUncachedUnloads)
{
    ENG_Surface own;
    ASSERT_TRUE(cache->LoadSurfaceInto(&own, "Images/Pic.png", ENG_ALPHA, ENG_32));
    EXPECT_EQ(cache->GetSurfacePath(&own), folder + "Images/Pic.png");
    EXPECT_FALSE(cache->FindSharedSurface(&own));

    // Unloading a surface the cache does not hold only warns: whoever owns it
    // keeps its textures.
    SurfaceCache::SurfacePtr foreign(&own, [](ENG_Surface*) {});
    cache->UnLoadSurface(foreign);
    EXPECT_TRUE(foreign);
    EXPECT_TRUE(surfaces.IsListed(&own));
    EXPECT_NE(GameLog().find("!Warning: UnLoadSurface: Unloading underfined surface!"), std::string::npos);

    cache->FreeSurface(&own);
    EXPECT_FALSE(surfaces.IsListed(&own));
    EXPECT_EQ(cache->GetSurfacePath(&own), "");

    auto shared = cache->GetSurface("resources/images/other.png", true, false);
    EXPECT_EQ(cache->FindSharedSurface(shared.get()), shared);
    EXPECT_FALSE(cache->LoadSurfaceInto(&own, "images/missing.png", ENG_ALPHA, ENG_32));
}

TEST_F(SurfaceCacheTest, ClearingKeepsSurfacesStillHeldAndReleaseFreesOwnedOnes)
{
    auto held = cache->GetSurface("resources/images/other.png", true, false);
    cache->GetSurface("resources/Images/Pic.png", true, false);
    EXPECT_EQ(surfaces.GetSurfaceCount(), 2u);
    cache->ClearSurfaceCache();
    EXPECT_EQ(cache->GetCachedCount(), 0u);
    EXPECT_EQ(surfaces.GetSurfaceCount(), 1u); // the one nobody held is gone
    EXPECT_EQ(held->Width(), 32);

    auto* owned = new ENG_Surface();
    ASSERT_TRUE(cache->LoadSurfaceInto(owned, "images/other.png", ENG_ALPHA, ENG_32));
    cache->AddOwnedSurface(owned);
    cache->ReleaseAllSurfaces(); // frees and deletes it (the leak check would see it otherwise)
    EXPECT_EQ(surfaces.GetSurfaceCount(), 1u);
}

TEST_F(SurfaceCacheTest, TwoThreadsAskingForOnePathLoadItOnce)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        cache->ClearSurfaceCache();
        std::atomic<int> ready { 0 };
        SurfaceCache::SurfacePtr results[2];
        auto ask = [&](int i) {
            ++ready;
            while (ready < 2) {
            }
            results[i] = cache->GetSurface("resources/images/other.png", true, false);
        };
        std::thread a(ask, 0), b(ask, 1);
        a.join();
        b.join();
        ASSERT_TRUE(results[0]);
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(surfaces.GetSurfaceCount(), 1u);
    }
}

// The resource configuration hands its surface operations to its cache.
TEST_F(SurfaceCacheTest, ConfigurationForwardsToItsCache)
{
    SharedResources resources(folder, folder);
    resources.GetSurfaceCache().SetSurfaceManager(&surfaces);
    BaseResources& base = resources;
    auto a = base.GetSurface("resources/images/other.png", true, false);
    auto b = base.GetSurface("resources/Images/OTHER.png", false, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(base.FindSharedSurface(a.get()), a);
    base.UnLoadSurface(a);
    base.UnLoadSurface(b);
    EXPECT_EQ(resources.GetSurfaceCache().GetCachedCount(), 0u);
    EXPECT_EQ(surfaces.GetSurfaceCount(), 0u);
}

} // namespace
