// The list of files the extras copy takes: a pattern from the data against
// names from the resources' listing (a pack's names are anyone's). The
// first line is the pattern, every other line a name; each name is taken
// or not as the copy would, and the answer must not depend on letter case.
#include "app/ResourcePaths.h"
#include "menus/FileCopyWorker.h"

#include <cctype>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t end = text.find('\n');
    const std::string pattern = text.substr(0, end);
    size_t start = end == std::string::npos ? text.size() : end + 1;
    while (start < text.size()) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos)
            stop = text.size();
        const std::string name = text.substr(start, stop - start);
        start = stop + 1;
        if (!IsBareFileName(name))
            continue;
        std::string upper = name;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        const bool taken = FileCopyNameMatches(pattern, name);
        if (taken != FileCopyNameMatches(pattern, upper))
            std::abort();
        if (!FileCopyNameMatches("*", name))
            std::abort();
        if (name.find_first_of("*?") == std::string::npos && !FileCopyNameMatches(name, upper))
            std::abort();
    }
    return 0;
}
