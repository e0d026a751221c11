// Text tables.
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "tests/support/ProcessServices.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

// Loads the input as a text table from a temporary file, then looks up a random id, formats a time
// with it and reloads. The table object and the log are renewed for each input, and the file is
// removed last.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path
        = (std::filesystem::temp_directory_path() / ("fuzz_texts_" + std::to_string(getpid()) + ".xml")).string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    Owned<UTFTextMap> table_;
    UTFTextMap* texts = &table_.Make();
    // The first byte picks the table and is still part of the file; an empty input uses table 0.
    int table = size ? data[0] % UTFTextMap::kTableCount : 0;
    texts->Load(path, table);
    std::string id = texts->GetRandomId(table);
    texts->GetRandomId(table);
    texts->FindText(id);
    texts->FormatTime(id, uint32_t(size) * 7919u, "{hours}:{minutes}:{seconds}");
    texts->Reload();
    table_.Reset();
    test::RenewLog();
    std::remove(path.c_str());
    return 0;
}
