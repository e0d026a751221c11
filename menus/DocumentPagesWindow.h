#pragma once

#include "widgets/WidgetBaseMap.h"

#include <string>

class Document;

// The window of a document (the notepad "WindowNotepad" over the diary, the
// guide "WindowGuide"): reads the document's pages file, found beside the
// window's map file, when the layout is applied. The book itself (pages,
// turning, contents) is drawn by the document viewer.
class DocumentPagesWindow : public WidgetBaseMap {
public:
    DocumentPagesWindow(Document& document, const std::string& pagesFile)
        : document(document), pagesFile(pagesFile)
    {
    }

    // Logs "Loading document: " + the pages file + " Ok" or " failed!".
    void LoadContent(const std::string& mapFile) override;

    Document& document;
    std::string pagesFile;
};
