#include "app/Platform.h"
#include "engine/DebugLog.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Threads load pictures at once (the loader, the map preloader and the main
// thread do): each picture arrives whole in its own record, every one is
// registered, and the engine log keeps each load's lines together.
TEST(ImageThreadsTest, LoadsOnSeveralThreadsAtOnceKeepTheirPicturesAndLogLines)
{
    test::TempDir logFolder;
    Owned<DebugLog> engineLog;
    ASSERT_TRUE(engineLog.Make().Open(Platform::WideFromUtf8(logFolder.str() + "/"), 0));
    ENG_ImageManager images;
    ASSERT_TRUE(images.Init());

    const char* const files[] = { "picture.png", "picture.bmp", "picture.tga", "picture.pcx" };
    auto path = [](const char* file) { return test::DataPath(std::string("images/") + file); };
    constexpr int kRounds = 8;
    std::vector<ENG_Image> loaded(std::size(files) * kRounds);
    std::vector<int> failures(std::size(files), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < std::size(files); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
                if (!images.Load(path(files[t]), &loaded[t * kRounds + round]))
                    ++failures[t];
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(std::size(files), 0));
    EXPECT_EQ(images.GetImageCount(), loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        ENG_Image& image = loaded[i];
        SCOPED_TRACE(image.name);
        EXPECT_EQ(image.name, path(files[i / kRounds]));
        image.ConvertTo32();
        // The top-right quarter is green.
        uint8_t r = 1, g = 2, b = 3, a = 4;
        EXPECT_TRUE(image.GetPixel(27, 4, r, g, b, a));
        EXPECT_EQ(r, 0);
        EXPECT_EQ(g, 255);
    }
    for (ENG_Image& image : loaded)
        EXPECT_TRUE(images.Free(&image));
    images.End();
    engineLog.Reset();

    // Each load's extension comes right after its own file name.
    std::istringstream lines(test::ReadFile(logFolder.str() + "/debug.log"));
    std::string line, previous;
    int extensions = 0;
    while (std::getline(lines, line)) {
        if (line.find("Extension:") != std::string::npos) {
            ++extensions;
            EXPECT_NE(previous.find("File name:"), std::string::npos) << previous;
            EXPECT_EQ(line.substr(line.find_last_of(' ') + 1), previous.substr(previous.rfind('.') + 1)) << line;
        }
        previous = line;
    }
    EXPECT_EQ(extensions, int(loaded.size()));
}

} // namespace
