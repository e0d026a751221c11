// A clipboard text pasted as a player name: whatever the text, the name is
// at most 9 characters without blanks at its ends, and a profile of that
// name survives the players file (written and read back by the XML parser).
#include "app/Platform.h"
#include "quest/PlayerNames.h"
#include "quest/UserPlayersManager.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as wide characters, 4 bytes each (any value, as a broken
    // clipboard could hand over), else as UTF-8 text.
    std::wstring pasted;
    if (size % 4 == 0) {
        for (size_t i = 0; i + 4 <= size; i += 4)
            pasted += wchar_t(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16
                | uint32_t(data[i + 3]) << 24);
    } else {
        pasted = Platform::WideFromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    }
    const std::wstring name = playernames::CleanPastedName(pasted);
    if (name.size() > playernames::kMaxLength)
        std::abort();
    if (!name.empty() && (playernames::IsBlankName(name.substr(0, 1)) || playernames::IsBlankName(name.substr(name.size() - 1))))
        std::abort();
    if (name.empty())
        return 0;

    UserPlayer player(name);
    tinyxml2::XMLDocument written;
    tinyxml2::XMLElement* element = written.NewElement("Player");
    written.InsertEndChild(element);
    player.WriteXml(*element);
    tinyxml2::XMLPrinter printer;
    written.Print(&printer);
    tinyxml2::XMLDocument read;
    if (read.Parse(printer.CStr()) != tinyxml2::XML_SUCCESS || !read.RootElement())
        std::abort(); // the players file would be lost
    UserPlayer back(L"");
    back.ReadXml(*read.RootElement());
    if (back.mName != name)
        std::abort();
    return 0;
}
