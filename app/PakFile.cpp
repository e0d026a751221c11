/*
 * Opens, searches and reads resources through the active pack reader, or from disk when there is
 * none, and turns their bytes into XML documents. The whole-file readers share ReadOpenedFile,
 * which enforces the size limit; the XML loaders pass its result to ParseXmlContent. The outcome
 * stays in the document, where XmlLoadFailure later finds the reason for a failure, so it must be
 * called before the document is reused.
 */
#include "app/PakFile.h"

#include "app/PlayerFiles.h"
#include "app/SystemDebug.h"

#include <new>
#include <string>

// The handle is the resource stream itself: past the open, every wrapper is
// one call onto it, whichever reader opened it.
PakFile* PakOpen(const std::string& name, const std::string& mode)
{
    if (PakInterface* reader = PakInterface::Instance())
        return reader->Open(name, mode);
    // The caller now owns the stream and must give it to PakClose, which deletes it.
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
    // The reader is looked up again at each step, so the same one, or none, must be active from
    // PakFindFirst to PakFindClose; otherwise the iterator is advanced or released by a side that
    // did not create it.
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

namespace {

// Reads an opened resource whole; with head, a file beyond maxBytes gives
// its first maxBytes bytes.
bool ReadOpenedFile(std::unique_ptr<ResourceStream> file, const std::string& path, std::string& content, uint64_t maxBytes,
    bool head = false, uint64_t* fileBytes = nullptr)
{
    content.clear();
    if (!file)
        return false;
    // A negative size counts as a failure, and testing it first keeps the unsigned casts below
    // from turning it into a huge length.
    int64_t length = file->Size();
    bool ok = length >= 0 && file->Seek(0, SEEK_SET);
    // Stored before the length is cut, so the caller can compare it with the content's size and
    // see that a head is partial.
    if (ok && fileBytes)
        *fileBytes = uint64_t(length);
    // Checked before any memory is taken. For a 10-byte file and a limit of 4, a head read goes on
    // with 4 bytes and succeeds, while a whole read fails.
    if (ok && uint64_t(length) > maxBytes) {
        LogWarning("File too large to read (" + std::to_string(length) + " bytes, at most " + std::to_string(maxBytes)
            + " for a file of its kind): " + path + (head ? "; its first " + std::to_string(maxBytes) + " bytes are read" : ""));
        ok = head;
        length = int64_t(maxBytes);
    }
    // An empty file skips the read and succeeds with empty content.
    if (ok && length > 0) {
        try {
            content.resize(size_t(length));
            // A short read is a failure, so callers don't get a truncated file as if it were
            // whole.
            ok = file->Read(content.data(), content.size()) == content.size();
        } catch (const std::bad_alloc&) {
            LogWarning("Not enough memory to read " + path);
            ok = false;
        }
    }
    // Swapping with a temporary frees the buffer, which clear() need not do; a failed read of a
    // large file then holds no memory.
    if (!ok)
        std::string().swap(content);
    return ok;
}

tinyxml2::XMLError ParseXmlContent(
    tinyxml2::XMLDocument& document, const std::string& path, bool read, const std::string& content)
{
    // Content is empty both for an unreadable file and for an empty one, so the separate flag
    // tells them apart.
    if (!read)
        return tinyxml2::XML_ERROR_FILE_NOT_FOUND;
    if (content.empty()) {
        LogWarning("XML file is empty: " + path);
        document.Parse("", 0); // leaves the document's own empty-document error
        return tinyxml2::XML_ERROR_EMPTY_DOCUMENT;
    }
    try {
        // The parser copies the text into the document, so the caller's content may be destroyed
        // afterwards.
        return document.Parse(content.data(), content.size());
    } catch (const std::bad_alloc&) {
        document.Clear();
        LogWarning("Not enough memory to parse " + path);
        return tinyxml2::XML_ERROR_PARSING;
    }
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& content, uint64_t maxBytes)
{
    return ReadOpenedFile(OpenResource(path), path, content, maxBytes);
}

bool ReadWholeDiskFile(const std::string& path, std::string& content, uint64_t maxBytes)
{
    return ReadOpenedFile(OpenDiskStream(path, "rb"), path, content, maxBytes);
}

bool ReadDiskFileHead(const std::string& path, std::string& content, uint64_t maxBytes, uint64_t& fileBytes)
{
    fileBytes = 0;
    return ReadOpenedFile(OpenDiskStream(path, "rb"), path, content, maxBytes, true, &fileBytes);
}

tinyxml2::XMLError LoadXmlDocument(tinyxml2::XMLDocument& document, const std::string& path)
{
    // Clearing first drops the old tree and error. If the read then fails, the document has
    // neither error nor child, which XmlLoadFailure reports as a file not found.
    document.Clear();
    std::string content;
    bool read = ReadWholeFile(path, content, kMaxXmlFileBytes);
    return ParseXmlContent(document, path, read, content);
}

tinyxml2::XMLError ParseXmlBytes(tinyxml2::XMLDocument& document, const std::string& path, const std::string& content)
{
    document.Clear();
    // The bytes are already in hand, so empty content is reported as an empty document, not a
    // missing file.
    return ParseXmlContent(document, path, true, content);
}

tinyxml2::XMLError LoadXmlDiskDocument(tinyxml2::XMLDocument& document, const std::string& path)
{
    document.Clear();
    std::string content;
    // Uses the default limit for player files, 8 MB, rather than the 16 MB that LoadXmlDocument
    // allows.
    bool read = ReadWholeDiskFile(path, content);
    return ParseXmlContent(document, path, read, content);
}

bool LoadXmlFile(tinyxml2::XMLDocument& document, const std::string& path)
{
    return LoadXmlDocument(document, path) == tinyxml2::XML_SUCCESS;
}

std::string XmlLoadFailure(const tinyxml2::XMLDocument& document, const std::string& path)
{
    // ParseXmlContent has already warned about the empty file, so a second message is held back.
    if (document.ErrorID() == tinyxml2::XML_ERROR_EMPTY_DOCUMENT)
        return {};
    if (document.Error()) {
        // The parser's message after its own "Error=... Line number=N"
        // preamble: the error's name and what it was reading.
        std::string message = document.ErrorName();
        const std::string full = document.ErrorStr() ? document.ErrorStr() : "";
        const size_t line = full.find("Line number=");
        // Without the marker the result stays npos and just the error's name is used. From "...
        // Line number=3: XMLElement name=b" the text after the colon and space is kept, giving "
        // (XMLElement name=b)".
        const size_t detail = line == std::string::npos ? line : full.find(": ", line);
        if (detail != std::string::npos)
            message += " (" + full.substr(detail + 2) + ")";
        return "XML parse error: " + path + " line " + std::to_string(document.ErrorLineNum()) + ": " + message;
    }
    // Reached when there is no parse error, so a document without children is taken as one that
    // was never parsed.
    if (!document.FirstChild())
        return "File not found or unreadable: " + path;
    return {};
}

void WarnXmlLoadFailure(const tinyxml2::XMLDocument& document, const std::string& path, bool parseErrorsOnly)
{
    // An unreadable file leaves no error in the document, so it ends here in silence while parse
    // errors go on to the log.
    if (parseErrorsOnly && !document.Error())
        return;
    std::string reason = XmlLoadFailure(document, path);
    if (!reason.empty())
        LogWarning(reason);
}
