/*
 * Takes the folder part of the map file's path, loads the document's pages file from there and
 * logs the outcome; the caller isn't told of a failure.
 */
#include "menus/DocumentPagesWindow.h"

#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "menus/Document.h"

void DocumentPagesWindow::LoadContent(const std::string& mapFile)
{
    const size_t slash = mapFile.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : mapFile.substr(0, slash);
    const std::string path = ResolveResourcePath(JoinPath(folder, pagesFile));
    LogLine("Loading document: " + pagesFile + (document.Load(path) ? " Ok" : " failed!"));
}
