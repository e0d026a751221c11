// Settings files, the command parameters and the fonts list.
#include "quest/BaseResources.h"
#include "quest/SharedResources.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "tests/support/ProcessServices.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Exposes the command-parameter loader.
struct FuzzResources : SharedResources {
    using SharedResources::LoadCommandParams;
    using SharedResources::SharedResources;
};

} // namespace

// Writes the input to one file per process, which the settings and command-parameter loaders read
// in turn, then parses the same bytes in memory for the fonts list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = (std::filesystem::temp_directory_path() / ("fuzz_settings_" + std::to_string(getpid()))).string() + "/";
    static FuzzResources* resources = [] {
        std::filesystem::create_directories(folder);
        // Registered after folder is constructed, so at exit this handler runs before that string
        // is destroyed and can still use it.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return new FuzzResources(folder, folder);
    }();
    const std::string path = folder + "input.xml";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    resources->LoadSettingsFile(path);
    resources->LoadCommandParams(path);
    tinyxml2::XMLDocument document;
    // The result is not checked, so the fonts list is also read from whatever document a failed
    // parse leaves.
    document.Parse(reinterpret_cast<const char*>(data), size);
    FontsList fonts;
    ParseFontsList(document, fonts);

    // The variable database outlives the call, so it is emptied to keep one input's values from
    // reaching the next.
    VarDB::Instance()->Clear();
    test::RenewLog(); // and the trace objects with it
    return 0;
}
