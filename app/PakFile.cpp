#include "app/PakFile.h"

#include "app/SystemDebug.h"

#include <limits>

PakFile* PakOpen(const std::string& name, const std::string& mode)
{
    if (PakInterface* reader = PakInterface::Instance())
        return reader->Open(name, mode);
    return OpenDiskPakFile(name, mode);
}

int PakClose(PakFile* file)
{
    if (PakInterface* reader = PakInterface::Instance())
        return reader->Close(file);
    if (!file)
        return 0;
    int result = file->diskFile ? std::fclose(file->diskFile) : 0;
    delete file;
    return result;
}

int PakSeek(PakFile* file, int64_t offset, int origin)
{
    if (PakInterface* reader = PakInterface::Instance())
        return reader->Seek(file, offset, origin);
    if (!file || !file->diskFile)
        return -1;
    return fseeko(file->diskFile, off_t(offset), origin);
}

int64_t PakTell(PakFile* file)
{
    if (PakInterface* reader = PakInterface::Instance())
        return reader->Tell(file);
    if (!file || !file->diskFile)
        return -1;
    return int64_t(ftello(file->diskFile));
}

size_t PakRead(void* buffer, size_t itemSize, size_t itemCount, PakFile* file)
{
    if (PakInterface* reader = PakInterface::Instance())
        return reader->Read(buffer, itemSize, itemCount, file);
    if (!file || !file->diskFile || !buffer || itemSize == 0)
        return 0;
    return std::fread(buffer, itemSize, itemCount, file->diskFile);
}

FileIterator* PakFindFirst(const std::string& pattern)
{
    if (PakInterface* reader = PakInterface::Instance())
        return reader->FindFirst(pattern);
    // Without a reader the iterator is handed back even when it has no
    // entry; callers test its valid flag.
    std::string diskPattern = PakDiskSearchPattern(pattern);
    FileIterator* iterator = new FileIterator(diskPattern);
    if (!diskPattern.empty())
        iterator->Start();
    return iterator;
}

bool PakFindNext(FileIterator* iterator)
{
    if (PakInterface* reader = PakInterface::Instance())
        return reader->FindNext(iterator);
    return iterator && iterator->Next();
}

void PakFindClose(FileIterator* iterator)
{
    if (PakInterface* reader = PakInterface::Instance())
        reader->FindClose(iterator);
    else
        delete iterator;
}

bool ReadWholeFile(const std::string& path, std::string& content)
{
    content.clear();
    PakFile* file = PakOpen(path, "rb");
    if (!file)
        return false;
    bool ok = PakSeek(file, 0, SEEK_END) == 0;
    int64_t length = ok ? PakTell(file) : -1;
    ok = ok && length >= 0 && uint64_t(length) <= uint64_t(std::numeric_limits<size_t>::max() / 2)
        && PakSeek(file, 0, SEEK_SET) == 0;
    if (ok && length > 0) {
        content.resize(size_t(length));
        // Read as one item; an empty file has no item to read.
        ok = PakRead(content.data(), content.size(), 1, file) == 1;
    }
    PakClose(file);
    if (!ok)
        content.clear();
    return ok;
}

tinyxml2::XMLError LoadXmlDocument(tinyxml2::XMLDocument& document, const std::string& path)
{
    document.Clear();
    std::string content;
    if (!ReadWholeFile(path, content))
        return tinyxml2::XML_ERROR_FILE_NOT_FOUND;
    if (content.empty()) {
        LogWarning("XML file is empty: " + path);
        document.Parse("", 0); // leaves the document's own empty-document error
        return tinyxml2::XML_ERROR_EMPTY_DOCUMENT;
    }
    return document.Parse(content.data(), content.size());
}

bool LoadXmlFile(tinyxml2::XMLDocument& document, const std::string& path)
{
    return LoadXmlDocument(document, path) == tinyxml2::XML_SUCCESS;
}
