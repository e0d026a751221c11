// Pack directories and reads: the input is the plain (unscrambled) pack.
#include "app/PakFile.h"
#include "app/PakInterface.h"

#include <cstdio>
#include <string>
#include <unistd.h>

// Each input becomes a scratch pack file, is listed and read through one reader, and is deleted
// again before the return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process id keeps fuzzers running side by side in one folder off each other's file.
    static const std::string path = "fuzz_pak_" + std::to_string(getpid()) + ".pak";
    const std::string password = PakInterface::kResourcesPassword;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // XOR with the repeating password, the same one the reader is given below.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ password[i % password.size()]);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);

    PakInterface reader;
    reader.SetPassword(password);
    if (reader.AddPakFile(path)) {
        FileIterator* search = reader.FindFirst("*");
        // The step sits in the loop header, so an entry that fails to open is still passed.
        for (bool current = search && search->valid; current; current = reader.FindNext(search)) {
            PakFile* file = reader.Open(search->currentName, "rb");
            if (!file)
                continue;
            char buffer[64];
            // In an entry under 3 bytes this aims before its start.
            reader.Seek(file, -3, SEEK_END);
            reader.GetLine(buffer, sizeof buffer, file);
            reader.Seek(file, 0, SEEK_SET);
            // 7 times 9 is 63 bytes, which fits the buffer of 64.
            while (reader.Read(buffer, 7, 9, file) > 0) {
            }
            reader.Close(file);
        }
        if (search)
            reader.FindClose(search);
    }
    std::remove(path.c_str());
    return 0;
}
