#include "platform/particles/ParticleRuntime.h"
#include "tests/support/TestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The demo's effect files load whole, and every frame they carry is a
// picture of the size the file states (the atlas plan relies on it).
TEST(DemoEffectsTest, EveryEffectLoadsAndItsFramesDecodeAtTheirSize)
{
    namespace fs = std::filesystem;
    int files = 0;
    for (const auto& item : fs::directory_iterator(test::ResourcesPath("particles"))) {
        if (item.path().extension() != ".xml")
            continue;
        ++files;
        SCOPED_TRACE(item.path().string());
        std::string text = test::ReadFile(item.path().string());
        particles::ParticleRuntime rt;
        particles::FileHandle file = rt.OpenFile(text.data(), text.size());
        ASSERT_NE(file, 0) << rt.LastError();

        std::vector<particles::EmitterHandle> emitters;
        particles::FolderEntry entry;
        for (bool more = rt.FindFirst(file, entry, particles::kListEmitters); more; more = rt.FindNext(file, entry)) {
            particles::EmitterHandle e = rt.LoadEmitter(file, entry.name);
            EXPECT_NE(e, 0) << rt.LastError();
            emitters.push_back(e);
        }
        ASSERT_FALSE(emitters.empty());

        rt.PlanAtlases(1024, 1024, emitters, 1, 0.1f);
        particles::AtlasChange change;
        int frames = 0;
        while (rt.NextAtlasChange(change)) {
            if (change.kind != particles::AtlasChangeKind::LoadFrame)
                continue;
            ++frames;
            FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(change.data), DWORD(change.size));
            FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
            EXPECT_EQ(format, FIF_PNG);
            FIBITMAP* bitmap = FreeImage_LoadFromMemory(format, memory, 0);
            ASSERT_NE(bitmap, nullptr);
            EXPECT_EQ(int(FreeImage_GetWidth(bitmap)), change.width);
            EXPECT_EQ(int(FreeImage_GetHeight(bitmap)), change.height);
            EXPECT_EQ(FreeImage_GetBPP(bitmap), 32u);
            FreeImage_Unload(bitmap);
            FreeImage_CloseMemory(memory);
        }
        EXPECT_GT(frames, 0);

        // Each effect shows something within its first half second.
        for (particles::EmitterHandle e : emitters) {
            for (int i = 0; i < 30; ++i)
                rt.Update(e, 16.0);
            EXPECT_GT(rt.ParticleCount(e), 0);
        }
    }
    EXPECT_GE(files, 4);
}

} // namespace
