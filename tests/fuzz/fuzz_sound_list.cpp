// Reads arbitrary bytes as the sound list (channels, level lists and
// playlists), then loads and unloads every level it declared. Sound stays
// disabled, so no file the input names is opened.
#include "app/TimerManager.h"
#include "tests/support/ProcessServices.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"

#include <tinyxml2.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_sound_list_" + std::to_string(getpid()) + ".xml";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    Owned<SoundManager> soundsMade;
    Owned<PlaylistManager> playlistsMade;
    playlistsMade.Make();
    SoundManager* sounds = &soundsMade.Make();
    sounds->LoadSoundsList(path);

    // Every level id the input declared.
    tinyxml2::XMLDocument doc;
    if (doc.Parse(reinterpret_cast<const char*>(data), size) == tinyxml2::XML_SUCCESS) {
        if (const tinyxml2::XMLElement* root = doc.FirstChildElement("SoundsList"))
            for (auto* c = root->FirstChildElement("Channel"); c; c = c->NextSiblingElement("Channel"))
                for (auto* l = c->FirstChildElement("Level"); l; l = l->NextSiblingElement("Level"))
                    if (const char* id = l->Attribute("levelID")) {
                        sounds->LoadLevelSounds(id);
                        sounds->UnloadLevelSounds(id);
                    }
    }
    PlaylistManager* playlists = PlaylistManager::Instance();
    playlists->Play("main");
    playlists->Update(false);
    playlists->Stop("");

    playlistsMade.Reset();
    soundsMade.Reset();
    test::RenewTimers();
    std::remove(path.c_str());
    return 0;
}
