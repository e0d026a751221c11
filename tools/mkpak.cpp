// mkpak <folder> <pack>: packs every file below the folder into a resource
// pack that the game reads in place of the loose files (put it into the
// resources folder as "resources.pak").
#include "app/PakInterface.h"
#include "app/PakWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkpak <folder> <pack>\n");
        return 2;
    }
    PakWriter writer(PakInterface::kResourcesPassword);
    std::string error;
    if (!writer.AddFolder(argv[1], argv[2], error) || !writer.Write(argv[2], error)) {
        std::fprintf(stderr, "mkpak: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
