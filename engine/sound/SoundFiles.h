#pragma once

#include "platform/audio/Audio.h"

#include <string>

namespace tinyxml2 {
class XMLDocument;
}

// The sound manager's bridge to the pack-aware file layer.

// The path a sound list names, with the resources prefix expanded.
std::string SoundFilePath(const std::string& file);

// Opens the file through the pack-aware layer and hands it to the audio
// library as a stream. `opened` tells whether the file itself opened; the
// handle is 0 when it did not or when the library refused it (the library
// then closed the file, and its last error says why).
audio::Handle OpenSoundStream(const std::string& path, bool* opened);

// Parses an XML file read through the pack-aware layer.
bool LoadSoundListDocument(tinyxml2::XMLDocument& document, const std::string& path);
