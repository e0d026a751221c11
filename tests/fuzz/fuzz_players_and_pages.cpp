// The players file, the diary and guide page files and their saved state.
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "quest/Document.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/BoardObjects.h"
#include "tests/support/Players.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder
        = (std::filesystem::temp_directory_path() / ("fuzz_players_" + std::to_string(getpid()))).string() + "/";
    static const bool ready = [] {
        std::filesystem::create_directories(folder);
        // Thousands of players files a second to a scratch folder: without
        // the syncs, as no power is cut here.
        Platform::SetWriteSyncs(false);
        // The warnings of broken inputs go to a log of the scratch folder,
        // not to the terminal.
        SystemDebug::Instance()->Open(0, L"fuzz.log", Platform::WideFromUtf8(folder));
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return true;
    }();
    (void)ready;
    const std::string path = folder + "input.xml";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    test::Players profiles;
    UserPlayersManager* players = &profiles.Reload();
    players->LoadFromFile(path);
    // A file not read whole is kept beside it; one copy at a time here.
    std::error_code kept;
    std::filesystem::remove(path + ".broken", kept);
    for (const auto& [name, player] : players->GetPlayers()) {
        player->GetPlayedTimeText();
        player->SelectActiveHOItemGroup();
        player->ResetForRestart();
    }
    players->SaveToFile(folder + "users.xml");
    profiles.Reset();

    // The diary as the owner's players' step makes it, for the run.
    static test::Documents documents;
    Document* diary = Document::DiaryInstance();
    diary->Load(path);
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) == tinyxml2::XML_SUCCESS) {
        const tinyxml2::XMLElement* root = document.RootElement();
        diary->LoadState(root);
        diary->AddPage("x");
        diary->SetActivePage("x");
        diary->SelectChapter(2);
        diary->GetNextPage(true);
        diary->GetPrevPage(true);
        tinyxml2::XMLDocument saved;
        diary->SaveState(saved.NewElement("Diary"));
    }
    diary->Clear();
    return 0;
}
