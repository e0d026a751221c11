/*
 * Collects named items, from memory or from disk, and lays them out as one XOR-scrambled pack that
 * PakInterface::AddPakFile can read. Items are queued first; Build and Write then pass the same
 * Emit a different sink, a string or a file. Disk files are only measured when queued and are
 * opened during Emit, so they must stay in place and keep their size until then.
 */
#include "app/PakWriter.h"
#include "app/ResourcePaths.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

PakWriter::PakWriter(std::string password) : password_(std::move(password)) {}

void PakWriter::AddData(const std::string& name, std::string data)
{
    Item item;
    item.name = name;
    // Taken before the move below, which leaves data with unspecified contents.
    item.size = data.size();
    item.data = std::move(data);
    items_.push_back(std::move(item));
}

void PakWriter::AddDiskFile(const std::string& name, const std::string& diskPath)
{
    Item item;
    item.name = name;
    item.diskPath = diskPath;
    std::error_code ec;
    item.size = fs::file_size(diskPath, ec);
    if (ec)
        item.size = UINT64_MAX; // reported by Emit
    items_.push_back(std::move(item));
}

// Files are gathered in a local list and queued only once the whole walk has succeeded, so a
// failed listing adds no items.
bool PakWriter::AddFolder(const std::string& folder, const std::string& skip, std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "Not a folder: " + folder;
        return false;
    }
    std::vector<std::pair<std::string, std::string>> files; // name, disk path
    fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, ec), end;
    // Each real folder once: a link back to one already entered is not
    // entered again.
    FolderWalk walk;
    walk.Enter(folder);
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && !walk.Enter(it->path().string())) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(typeError))
            continue;
        // Compares the files themselves, not their spelling, so a link to the skipped file is left
        // out too.
        if (!skip.empty() && fs::exists(skip, typeError) && fs::equivalent(it->path(), skip, typeError))
            continue;
        // For folder "data", the file data/gfx/a.png is stored as "resources\gfx\a.png", whatever
        // the folder itself is called.
        std::string relative = it->path().lexically_relative(folder).generic_string();
        std::replace(relative.begin(), relative.end(), '/', '\\');
        files.emplace_back("resources\\" + relative, it->path().string());
    }
    if (ec) {
        error = "Cannot list " + folder + ": " + ec.message();
        return false;
    }
    // Directory listing order is unspecified; sorting by name makes the pack's layout repeatable.
    std::sort(files.begin(), files.end());
    for (auto& [name, path] : files)
        AddDiskFile(name, path);
    return true;
}

// Writes the header, then all directory records, the end mark and the contents in the same item
// order. No offsets are stored: the reader adds up the sizes, so both loops must visit items_
// identically.
template <class Sink>
bool PakWriter::Emit(Sink& sink, std::string& error) const
{
    uint64_t offset = 0;
    std::vector<uint8_t> buffer;
    auto put = [&](const void* data, size_t n) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        buffer.assign(bytes, bytes + n);
        // The key phase follows the absolute pack offset, not the start of each call. With a
        // 10-byte password the 8-byte header uses key bytes 0 to 7, and the first record begins at
        // key byte 8.
        if (!password_.empty())
            for (size_t i = 0; i < n; ++i)
                buffer[i] ^= uint8_t(password_[(offset + i) % password_.size()]);
        offset += n;
        return sink(buffer.data(), n);
    };
    auto put32 = [&](uint32_t v) {
        uint8_t b[4] = { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
        return put(b, 4);
    };

    if (!put32(0xBAC04AC0u) || !put32(0))
        return false;
    for (const Item& item : items_) {
        if (item.name.size() > 255) {
            error = "Name longer than 255 bytes: " + item.name;
            return false;
        }
        // The reader takes the size as a signed 32-bit number and refuses negatives. The
        // UINT64_MAX of an unmeasurable file is caught here as well.
        if (item.size > 0x7FFFFFFFull) {
            error = "File missing or too large for a pack: " + item.name;
            return false;
        }
        uint8_t head[2] = { 0, uint8_t(item.name.size()) };
        uint8_t time[8] = {};
        if (!put(head, 2) || !put(item.name.data(), item.name.size()) || !put32(uint32_t(item.size)) || !put(time, 8))
            return false;
    }
    // The reader stops at a flags byte with the high bit set; records carry 0 there.
    uint8_t end = 0x80;
    if (!put(&end, 1))
        return false;
    // One read buffer for every file: a fresh megabyte a file would be
    // zeroed and faulted in again each time.
    std::vector<char> chunk;
    for (const Item& item : items_) {
        if (item.diskPath.empty()) {
            if (!put(item.data.data(), item.data.size()))
                return false;
            continue;
        }
        std::ifstream in(item.diskPath, std::ios::binary);
        if (chunk.empty())
            chunk.resize(1 << 20);
        // The directory already promises item.size bytes, so exactly that many are copied: a file
        // that has grown is cut off, and one that has shrunk ends in the error below.
        uint64_t left = item.size;
        while (left > 0 && in) {
            size_t n = size_t(std::min<uint64_t>(left, chunk.size()));
            in.read(chunk.data(), std::streamsize(n));
            if (size_t(in.gcount()) != n)
                break;
            if (!put(chunk.data(), n))
                return false;
            left -= n;
        }
        if (left != 0) {
            error = "Cannot read " + item.diskPath;
            return false;
        }
    }
    return true;
}

bool PakWriter::Build(std::string& out, std::string& error) const
{
    out.clear();
    auto sink = [&](const uint8_t* data, size_t n) {
        out.append(reinterpret_cast<const char*>(data), n);
        return true;
    };
    return Emit(sink, error);
}

// The pack is built beside its target and renamed at the end, so a failed Emit leaves an existing
// pack untouched.
bool PakWriter::Write(const std::string& packPath, std::string& error) const
{
    std::string temporary = packPath + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = "Cannot write " + packPath;
        return false;
    }
    auto sink = [&](const uint8_t* data, size_t n) { return std::fwrite(data, 1, n, file) == n; };
    bool ok = Emit(sink, error);
    // Closed first, so the file is released even after a failure; buffered data may only fail to
    // reach the disk here.
    ok = (std::fclose(file) == 0) && ok;
    if (ok) {
        std::error_code ec;
        fs::rename(temporary, packPath, ec);
        ok = !ec;
    }
    if (!ok) {
        // Emit sets no text when the sink itself fails.
        if (error.empty())
            error = "Cannot write " + packPath;
        std::remove(temporary.c_str());
    }
    return ok;
}
