// The pages files of the help and achievements windows ("helpPages.xml",
// "scorePages.xml"): parsed, ordered and loaded with their page maps.
#include "menus/SideMenuRules.h"
#include "menus/WidgetHelp.h"
#include "menus/WidgetScoreTotal.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder
        = (std::filesystem::temp_directory_path() / ("fuzz_pages_" + std::to_string(getpid()))).string() + "/";
    static const bool ready = [] {
        std::filesystem::create_directories(folder);
        // The page map every seed names: rank pictures and a control named
        // like one of them (a publish button).
        std::ofstream(folder + "page.xml")
            << "<map><nodes><node item_id='rank_a' x='1' y='1' z='0' layer='0'/>"
               "<node item_id='rank_a_b_score' x='2' y='2' z='1' layer='0'/>"
               "<node item_id='rank_a_b_facebook' x='3' y='3' z='2' layer='1'/></nodes>"
               "<controls><control item_id='rank_a_b_facebook' x='5' y='5' width='4' height='4'/></controls></map>";
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return true;
    }();
    (void)ready;

    tinyxml2::XMLDocument document;
    document.Parse(reinterpret_cast<const char*>(data), size);
    PageOrder(ReadPageList(document));

    const std::string path = folder + "pages.xml";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    {
        WidgetHelp help;
        help.LoadPages(path);
        help.NextPage();
        help.PrevPage();
        help.Refresh();
    }
    {
        WidgetScoreTotal overview;
        overview.LoadPages(path);
        overview.RebuildReached();
        overview.ApplyTints();
        overview.OnPageChanged(overview.CurrentPageId());
        overview.NextPage();
    }
    return 0;
}
