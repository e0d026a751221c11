#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes resource packs in the format PakInterface reads: header, directory,
// then every file's bytes in directory order, all XOR-ed with the password.
class PakWriter {
public:
    explicit PakWriter(std::string password);

    // A file whose bytes are given.
    void AddData(const std::string& name, std::string data);
    // A file read from disk when the pack is written.
    void AddDiskFile(const std::string& name, const std::string& diskPath);
    // Every file below the folder, in sorted order, named "resources\" + its
    // path relative to the folder with backslashes; skip is left out (the
    // pack being written, when it lies inside the folder).
    bool AddFolder(const std::string& folder, const std::string& skip, std::string& error);

    // The whole pack in memory.
    bool Build(std::string& out, std::string& error) const;
    // The pack written to a file.
    bool Write(const std::string& packPath, std::string& error) const;

private:
    struct Item {
        std::string name;
        std::string data;
        std::string diskPath; // empty: data holds the bytes
        uint64_t size = 0;
    };
    template <class Sink>
    bool Emit(Sink& sink, std::string& error) const;

    std::string password_;
    std::vector<Item> items_;
};
