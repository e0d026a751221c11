#include "app/PakFile.h"

#include "app/SystemDebug.h"

#include <limits>

// The handle is the resource stream itself: past the open, every wrapper is
// one call onto it, whichever reader opened it.
PakFile* PakOpen(const std::string& name, const std::string& mode)
{
    if (PakInterface* reader = PakInterface::Instance())
        return reader->Open(name, mode);
    return OpenDiskStream(name, mode).release();
}

int PakClose(PakFile* file)
{
    delete file;
    return 0;
}

int PakSeek(PakFile* file, int64_t offset, int origin) { return file && file->Seek(offset, origin) ? 0 : -1; }

int64_t PakTell(PakFile* file) { return file ? file->Tell() : -1; }

size_t PakRead(void* buffer, size_t itemSize, size_t itemCount, PakFile* file)
{
    return file ? ReadItems(*file, buffer, itemSize, itemCount) : 0;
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
    std::unique_ptr<ResourceStream> file = OpenResource(path);
    if (!file)
        return false;
    const int64_t length = file->Size();
    bool ok = length >= 0 && uint64_t(length) <= uint64_t(std::numeric_limits<size_t>::max() / 2) && file->Seek(0, SEEK_SET);
    if (ok && length > 0) {
        content.resize(size_t(length));
        ok = file->Read(content.data(), content.size()) == content.size();
    }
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
