// The level change and the saved game of quest logic: leaving a level,
// writing the player's file, reading it back, entering the target level.

#include "quest/QUItemManager.h"

#include "quest/BaseResources.h"
#include "app/PakFile.h"
#include "app/Platform.h"
#include "app/PlayerFiles.h"
#include "app/SaveWriter.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/ImageManager.h"
#include "engine/SurfaceManager.h"
#include "engine/VideoManager.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "quest/Document.h"
#include "quest/LevelChangePort.h"
#include "quest/InterruptedSave.h"
#include "quest/Facebook.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "quest/DCManager.h"
#include "scene/GameModes.h"
#include "quest/GameMoments.h"
#include "quest/GamePort.h"
#include "quest/QULevelManager.h"
#include "quest/QULevelMusic.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "scene/BoardView.h"
#include "scene/GraphicMasks.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/MapPreloader.h"
#include "scene/ImageNode.h"

#include <tinyxml2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

const char* const kFallbackSave = "SaveActiveStateGame.xml";

// The points between the steps of a save of the player's file (see
// SaveWriter::Step).
const char* const kStepNothingWritten = "nothing of the save written yet";
const char* const kStepSaveBeside = "the save written beside the player's file";
const char* const kStepChecksumWritten = "the players file holds the save's checksum";

std::string Attribute(const tinyxml2::XMLElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? value : std::string();
}

UserPlayersManager::PlayerPtr CurrentPlayer()
{
    UserPlayersManager* players = UserPlayersManager::Peek();
    return players ? players->PeekCurrentPlayer() : UserPlayersManager::PlayerPtr();
}

std::string SaveFolder()
{
    BaseResources* resources = BaseResources::Instance();
    return resources ? Platform::Utf8FromWide(resources->GetSaveFolder()) : std::string();
}

std::string CheckpointName(const std::string& path)
{
    return path.size() >= 4 ? path.substr(0, path.size() - 4) + "_check" + path.substr(path.size() - 4) : path;
}

// A file that failed its check or did not parse is kept for a human to
// rescue, out of the way of the next save.
void KeepBrokenFile(const std::string& path)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        return;
    // Beside any copy kept before, never over it.
    const std::string kept = UnusedBrokenName(path);
    std::filesystem::rename(path, kept, ec);
    if (ec)
        LogWarning("Game: cannot keep the broken saved game " + path + " as " + kept + ": " + ec.message());
    else
        LogWarning("Game: the saved game " + path + " is kept as " + kept);
}

std::string PendingSaveName(const std::string& path)
{
    return path + ".new";
}

// The level a saved game's element resumes at: its "activeLevelID"; one the
// level list does not know gives the first level of the game the element is
// for (a bonus game goes on in the bonus game). Empty when it names none.
std::string ResumedLevel(const tinyxml2::XMLElement& game, const std::string& activeGame,
    const QULevelManager& levels, bool warn)
{
    const std::string saved = Attribute(game, "activeLevelID");
    if (saved.empty() || levels.IsKnownLevel(saved))
        return saved;
    if (warn)
        LogWarning("Game: Unknown level: " + saved + " in the saved game; play resumes at the first level");
    return activeGame == "normal" ? levels.firstLevelId : levels.GetExtraGameFirstLevel();
}

} // namespace

// ---------------------------------------------------------------------------
// Where the game is saved

// The players file holds the checksum of the newest save the player has.
void FinishInterruptedSave(const std::string& path, UserPlayer& player)
{
    const std::string pending = PendingSaveName(path);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(pending, ec))
        return;
    std::string bytes, reason;
    if (!ReadWholeDiskFile(pending, bytes) || SaveFileHash(bytes) != player.mSaveFileHash) {
        RemovePlayerFile(pending);
        return;
    }
    if (!RenamePlayerFile(pending, path, &reason)) {
        LogWarning("Game: the saved game " + pending + " could not replace " + path + ": " + reason);
        return;
    }
    LogLine("Game: the last save, cut short, is finished from " + pending);
    player.mSaveFileCheckPending = true;
}

std::string QUItemManager::PlayerSaveFile() const
{
    UserPlayersManager::PlayerPtr player = CurrentPlayer();
    if (!player)
        if (UserPlayersManager* players = UserPlayersManager::Peek())
            player = players->GetDefaultPlayer();
    return player ? Platform::Utf8FromWide(player->GetSaveFilePath()) : std::string();
}

void QUItemManager::SetGameStateSection(GameStateSlot slot, GameStateSection section)
{
    if (!section.save && !section.load && !section.fresh && !section.loading)
        gameStateSections.erase(slot);
    else
        gameStateSections[slot] = std::move(section);
}

void QUItemManager::InstallOwnGameStateSections()
{
    GameStateSection guide;
    // The documents stand while quest logic does (the owner makes them
    // before it and ends them after it); without one its section is left.
    guide.save = [](tinyxml2::XMLElement& game) {
        if (Document* document = Document::GuideInstance())
            document->SaveActivePage(game.InsertNewChildElement("Guide"));
    };
    guide.load = [](const tinyxml2::XMLElement& game, const SavedGameRead&) {
        if (Document* document = Document::GuideInstance())
            document->LoadActivePage(game.FirstChildElement("Guide"));
    };
    // A new game does not read on where the game played before left the
    // guide (another player's, most often).
    guide.fresh = [] {
        if (Document* document = Document::GuideInstance())
            document->ForgetActivePage();
    };
    SetGameStateSection(GameStateSlot::Guide, std::move(guide));

    GameStateSection diary;
    diary.save = [](tinyxml2::XMLElement& game) {
        if (Document* document = Document::DiaryInstance())
            document->SaveState(game.InsertNewChildElement("Diary"));
    };
    diary.load = [](const tinyxml2::XMLElement& game, const SavedGameRead&) {
        // A game saved without a diary starts with none, not with the pages
        // of the game played before.
        Document* document = Document::DiaryInstance();
        if (!document)
            return;
        document->ResetProgress();
        document->LoadState(game.FirstChildElement("Diary"));
    };
    // Reading the pages file unlocks every page; a new game starts with
    // none of them (the player made current at start-up was never switched
    // to, which is what forgets a diary otherwise).
    diary.fresh = [] {
        if (Document* document = Document::DiaryInstance())
            document->ResetProgress();
    };
    SetGameStateSection(GameStateSlot::Diary, std::move(diary));

    GameStateSection inventory;
    inventory.save = [this](tinyxml2::XMLElement& game) { WriteInventory(game); };
    inventory.load = [this](const tinyxml2::XMLElement& game, const SavedGameRead& how) {
        if (!how.savedGame && !how.saveBlocked)
            return;
        if (const tinyxml2::XMLElement* element = game.FirstChildElement("Inventory"))
            ReadInventory(*element);
        else
            ClearInventories();
    };
    inventory.fresh = [this] { ClearInventories(); };
    SetGameStateSection(GameStateSlot::Inventory, std::move(inventory));

    GameStateSection tasks;
    tasks.save = [this](tinyxml2::XMLElement& game) { playerTasks.Save(game); };
    tasks.load = [this](const tinyxml2::XMLElement& game, const SavedGameRead& how) {
        if (!how.savedGame)
            return;
        playerTasks.Load(game);
        GameMoments::Publish(moment::TaskListRead {});
    };
    tasks.fresh = [this] {
        playerTasks.Clear();
        GameMoments::Publish(moment::TaskListCleared {});
    };
    SetGameStateSection(GameStateSlot::TaskList, std::move(tasks));

    GameStateSection hint;
    hint.loading = [] { GameMoments::Publish(moment::GameLoading {}); };
    SetGameStateSection(GameStateSlot::HintButton, std::move(hint));

    GameStateSection playlists;
    playlists.save = [](tinyxml2::XMLElement& game) {
        tinyxml2::XMLElement* element = game.InsertNewChildElement("Playlists");
        if (PlaylistManager* manager = PlaylistManager::Peek())
            manager->SaveState(element);
    };
    playlists.load = [](const tinyxml2::XMLElement& game, const SavedGameRead& how) {
        const tinyxml2::XMLElement* element = game.FirstChildElement("Playlists");
        if (!how.savedGame || !element)
            return;
        PlaylistManager* manager = PlaylistManager::Peek();
        if (!manager)
            return;
        manager->Stop("");
        manager->LoadState(element);
    };
    SetGameStateSection(GameStateSlot::Playlists, std::move(playlists));
}

void QUItemManager::ClearPassiveGames()
{
    passiveGames = std::make_unique<tinyxml2::XMLDocument>();
    passiveGames->InsertEndChild(passiveGames->NewElement("passive_games"));
}

// ---------------------------------------------------------------------------
// Writing

void QUItemManager::KeepUnsaved(const std::string& path, std::string content)
{
    unsaved_ = std::make_unique<UnsavedState>();
    unsaved_->path = path;
    unsaved_->player = CurrentPlayer();
    unsaved_->content = std::move(content);
}

const std::string* QUItemManager::UnsavedFor(const std::string& path)
{
    if (!unsaved_)
        return nullptr;
    const UserPlayersManager::PlayerPtr owner = unsaved_->player.lock();
    if (unsaved_->path == path && owner == CurrentPlayer())
        return &unsaved_->content;
    unsaved_.reset();
    return nullptr;
}

bool QUItemManager::IsPlayersOwnFileName(const std::string& name)
{
    const std::string lower = Platform::Utf8FromWide(LowerCaseName(Platform::WideFromUtf8(name)));
    auto endsWith = [&lower](const std::string& suffix) {
        return lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".tmp") || endsWith(".new") || endsWith(".broken") || lower.find(".broken.") != std::string::npos)
        return true;
    VarDB* settings = VarDB::Instance();
    for (const std::string& kept : { std::string("users.xml"), std::string("saveactivestategame.xml"),
             std::string("debug.log"), std::string(BaseResources::kDefaultLogName),
             std::string(BaseResources::kInstanceLockName),
             settings->GetString("SysDebugLogFileName", BaseResources::kDefaultLogName) })
        if (lower == Platform::Utf8FromWide(LowerCaseName(Platform::WideFromUtf8(kept))))
            return true;
    if (UserPlayersManager* players = UserPlayersManager::Peek()) {
        std::vector<UserPlayersManager::PlayerPtr> everyone { players->GetDefaultPlayer() };
        for (const auto& [playerName, player] : players->GetPlayers())
            everyone.push_back(player);
        for (const UserPlayersManager::PlayerPtr& player : everyone) {
            if (!player)
                continue;
            const std::string id = Platform::Utf8FromWide(LowerCaseName(player->mId));
            if (lower == id + ".xml" || lower == id + "_check.xml")
                return true;
        }
    }
    return false;
}

std::string QUItemManager::BuildSavedGame()
{
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\""));
    tinyxml2::XMLElement* root = document.NewElement("ActiveState");
    document.InsertEndChild(root);
    tinyxml2::XMLElement* game = root->InsertNewChildElement("game");
    UserPlayersManager::PlayerPtr player = CurrentPlayer();
    game->SetAttribute("id", player ? player->mActiveGameID.c_str() : "normal");
    tinyxml2::XMLElement* levelsElement = document.NewElement("Levels");
    levels->SaveLevelsState(*levelsElement, *game);
    for (const auto& [slot, section] : gameStateSections)
        if (section.save)
            section.save(*game);
    if (Facebook* publisher = Facebook::Peek())
        publisher->SaveState(game);
    if (passiveGames)
        if (const tinyxml2::XMLElement* kept = passiveGames->RootElement())
            for (const tinyxml2::XMLElement* other = kept->FirstChildElement("game"); other;
                 other = other->NextSiblingElement("game"))
                root->InsertEndChild(other->DeepClone(&document));
    root->InsertEndChild(levelsElement);
    SaveCountersState(*root->InsertNewChildElement("Counters"));
    tinyxml2::XMLElement* scoreElement = root->InsertNewChildElement("Score");
    if (Score* state = Score::Peek())
        state->SaveState(*scoreElement);
    tinyxml2::XMLElement* itemsElement = root->InsertNewChildElement("QUItems");
    for (const auto& [id, item] : items) {
        if (!item->changed)
            continue;
        const QULevel* level = levels->FindLevel(item->levelID);
        if (level && level->levelIsActive)
            item->SaveState(*itemsElement);
    }

    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return std::string(printer.CStr(), size_t(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}

bool QUItemManager::SaveGameState(const std::string& fileName, bool checkpoint)
{
    if (!initialised || saveBlockCount > 0)
        return false;
    if (cutByQuit) {
        LogLine("Game: not saved: a script call was cut short by the quit; the last save stands");
        return false;
    }
    const bool inBackground = saveInBackground && fileName.empty() && !checkpoint;
    // A save written at once comes after those on their way, and after
    // what their ends have set right.
    if (!inBackground)
        if (SaveWriter* writer = SaveWriter::Peek())
            writer->WaitIdle();
    std::string path;
    bool playerFile = false;
    bool memoryOnly = false;
    if (!fileName.empty()) {
        // A bare name (a script's "saveActivity") stays in the save folder;
        // an absolute path is a developer's choice in the debug file
        // dialog. Nothing else is written.
        const std::filesystem::path given(fileName);
        bool climbs = false;
        for (const auto& part : given)
            climbs = climbs || part == "..";
        if (IsBareFileName(fileName) && fileName != "." && fileName != "..") {
            if (IsPlayersOwnFileName(fileName)) {
                LogWarning("Game: refused saved-game file name, a file the game keeps for the players: " + fileName);
                return false;
            }
            path = SaveFolder() + fileName;
        } else if (given.is_absolute() && !climbs) {
            path = fileName;
        } else {
            LogWarning("Game: refused saved-game file name, nothing saved: " + fileName);
            return false;
        }
    } else {
        path = PlayerSaveFile();
        if (path.empty() && checkpoint)
            return false;
        // Without a player there is no file to write; the state is still
        // kept for the next level change to read back.
        memoryOnly = path.empty();
        if (checkpoint)
            path = CheckpointName(path);
        playerFile = !checkpoint && !memoryOnly;
    }

    std::string content = BuildSavedGame();
    if (memoryOnly) {
        KeepUnsaved("", std::move(content));
        return false;
    }
    UserPlayersManager::PlayerPtr player = CurrentPlayer();
    BaseResources* resources = BaseResources::Instance();
    auto failed = [&](const std::string& reason) {
        LogWarning("Game: the game could not be saved to " + path + "; the file keeps its last state");
        if (resources)
            resources->ReportSaveFailure(reason);
        KeepUnsaved(path, std::move(content));
        return false;
    };
    if (playerFile && player && resources && inBackground)
        return PostPlayerSave(path, std::move(content));
    if (playerFile && player && resources) {
        // The player's file and the checksum in the players file are two
        // files: the save goes beside the player's file first, the players
        // file takes its checksum, and only then does it replace the
        // player's file. Wherever this is cut short, the next reading finds
        // a file that matches its checksum (see FinishInterruptedSave).
        const std::string pending = PendingSaveName(path);
        const uint32_t previousHash = player->mSaveFileHash;
        std::string reason;
        SaveWriter::Step(kStepNothingWritten);
        if (!WritePlayerFile(pending, content, &reason))
            return failed(reason);
        SaveWriter::Step(kStepSaveBeside);
        player->mSaveFileHash = SaveFileHash(content);
        if (!resources->SavePlayers(false, &reason)) {
            player->mSaveFileHash = previousHash;
            RemovePlayerFile(pending);
            return failed(reason);
        }
        SaveWriter::Step(kStepChecksumWritten);
        if (!RenamePlayerFile(pending, path, &reason)) {
            // The players file already names the new save: the next
            // reading finishes the move.
            LogWarning("Game: the saved game " + pending + " could not replace " + path + ": " + reason);
            player->mSaveFileCheckPending = true;
            return failed(reason);
        }
        unsaved_.reset();
        resources->ReportSaveSuccess();
        player->mSaveFileCheckPending = true;
        return true;
    }
    std::string reason;
    if (!WritePlayerFile(path, content, &reason)) {
        LogWarning("Game: the game could not be saved to " + path + "; the file keeps its last state");
        if (playerFile)
            return failed(reason);
        return false;
    }
    if (playerFile) {
        unsaved_.reset();
        if (resources)
            resources->ReportSaveSuccess();
        if (player) {
            player->mSaveFileHash = player->ComputeSaveFileHash();
            player->mSaveFileCheckPending = true;
        }
    }
    return true;
}

bool QUItemManager::PostPlayerSave(const std::string& path, std::string content)
{
    // The same steps as a save written at once (see SaveGameState), on the
    // save writer. Until they are done the state is read from memory.
    UserPlayersManager::PlayerPtr player = CurrentPlayer();
    BaseResources* resources = BaseResources::Instance();
    const uint32_t previousHash = player->mSaveFileHash;
    player->mSaveFileHash = SaveFileHash(content);
    std::string players, playersPath;
    const bool playersKept = resources->PlayersFileContent(players, playersPath);
    KeepUnsaved(path, content);
    const uint64_t posted = ++savesPosted_;
    unsaved_->posted = posted;
    // Where the steps stopped: 0 written, 1 the saved game, 2 the players
    // file, 3 the move into place (the players file names the new save).
    auto failedStep = std::make_shared<int>(0);
    SaveWriter::PostOrRun(
        [path, content = std::move(content), players = std::move(players), playersPath, playersKept,
            failedStep](std::string& reason) {
            const std::string pending = PendingSaveName(path);
            SaveWriter::Step(kStepNothingWritten);
            if (!WritePlayerFile(pending, content, &reason)) {
                *failedStep = 1;
                return false;
            }
            SaveWriter::Step(kStepSaveBeside);
            if (playersKept && !WritePlayerFile(playersPath, players, &reason)) {
                RemovePlayerFile(pending);
                *failedStep = 2;
                return false;
            }
            SaveWriter::Step(kStepChecksumWritten);
            if (!RenamePlayerFile(pending, path, &reason)) {
                *failedStep = 3;
                return false;
            }
            return true;
        },
        [path, playersPath, posted, previousHash, failedStep, owner = std::weak_ptr<UserPlayer>(player)](
            SaveWriter::Outcome outcome, const std::string& reason) {
            QUItemManager* quest = QUItemManager::Peek();
            BaseResources* resources = BaseResources::Instance();
            UserPlayersManager::PlayerPtr player = owner.lock();
            if (outcome == SaveWriter::Outcome::Written) {
                if (quest && quest->unsaved_ && quest->unsaved_->posted == posted)
                    quest->unsaved_.reset();
                if (resources)
                    resources->ReportSaveSuccess();
                if (player)
                    player->mSaveFileCheckPending = true;
                return;
            }
            if (outcome == SaveWriter::Outcome::Dropped)
                return; // a failure before it is reported; its state is in memory
            // The state stays in memory (the newest one posted is kept there
            // already) for the next save point to write.
            if (*failedStep == 2)
                LogWarning("Cannot write the players file " + playersPath);
            if (*failedStep == 3)
                LogWarning("Game: the saved game " + PendingSaveName(path) + " could not replace " + path + ": " + reason);
            LogWarning("Game: the game could not be saved to " + path + "; the file keeps its last state");
            if (player) {
                if (*failedStep == 3)
                    player->mSaveFileCheckPending = true;
                else
                    player->mSaveFileHash = previousHash;
            }
            if (resources)
                resources->ReportSaveFailure(reason);
        });
    return true;
}

void QUItemManager::SaveCountersState(tinyxml2::XMLElement& element) const
{
    for (const auto& [name, counter] : counters) {
        if (!counter->IsSave)
            continue;
        const QULevel* level = levels->FindLevel(counter->levelID);
        if (!level || !level->levelIsActive)
            continue;
        counter->SaveState(element);
    }
}

// ---------------------------------------------------------------------------
// Reading

void QUItemManager::LoadCountersState(const tinyxml2::XMLElement* element)
{
    if (!element)
        return;
    for (const tinyxml2::XMLElement* saved = element->FirstChildElement("Counter"); saved;
         saved = saved->NextSiblingElement("Counter")) {
        if (QUCounter* counter = FindCounter(Attribute(*saved, "counterID")))
            counter->LoadState(*saved);
    }
}

void QUItemManager::LoadQUItemsState(const tinyxml2::XMLElement& root)
{
    const tinyxml2::XMLElement* list = root.FirstChildElement("QUItems");
    if (!list)
        return;
    for (const tinyxml2::XMLElement* saved = list->FirstChildElement("QUItem"); saved;
         saved = saved->NextSiblingElement("QUItem"))
        if (QUItem* item = FindItem(Attribute(*saved, "itemID")))
            item->LoadState(*saved, gameMap);
}

bool QUItemManager::ReadSavedGame(const std::string& fileName, const std::string& levelId, const std::string& mode,
    bool savedGame, bool saveBlocked)
{
    UserPlayersManager::PlayerPtr player = CurrentPlayer();
    if (player && !player->mHOItemGroupID.empty())
        hoGroupSetID = player->mHOItemGroupID;

    // Which file.
    const std::string playerPath = PlayerSaveFile();
    std::string path;
    bool playerFile = false;
    if (mode == "currentPlayer") {
        path = playerPath;
        playerFile = !path.empty();
        if (path.empty())
            path = SaveFolder() + kFallbackSave;
    } else if (mode == "currentPlayerCheckpoint") {
        // The game itself never writes a checkpoint: without one the
        // player's own file is read, so loading a checkpoint never throws
        // the player's progress away.
        path = playerPath;
        std::error_code ec;
        if (path.empty())
            path = SaveFolder() + kFallbackSave;
        else if (std::filesystem::exists(CheckpointName(path), ec))
            path = CheckpointName(path);
        else
            playerFile = true;
    } else {
        path = savedGame ? fileName : SaveFolder() + fileName;
    }

    tinyxml2::XMLDocument document;
    bool read = false;
    // The state the last save could not write is the player's latest, when
    // it is this player's.
    const std::string* memory = mode == "currentPlayer" ? UnsavedFor(playerPath) : nullptr;
    if (mode != "currentPlayer")
        unsaved_.reset();
    if (memory) {
        read = document.Parse(memory->c_str(), memory->size()) == tinyxml2::XML_SUCCESS;
    } else {
        // The files as the saves on their way leave them.
        if (SaveWriter* writer = SaveWriter::Peek())
            writer->WaitIdle();
        // The player's file is checked before anything is read, whichever
        // file that is: a player whose file was changed outside the game
        // starts afresh.
        bool trusted = true;
        // The bytes the check read: the player's file is read once, and
        // what is loaded is what was checked.
        std::string checked;
        if (player && !playerPath.empty()) {
            FinishInterruptedSave(playerPath, *player);
            trusted = player->CheckSaveFile(&checked);
            if (!trusted)
                KeepBrokenFile(playerPath);
        }
        std::error_code ec;
        const bool readChecked = path == playerPath && !checked.empty();
        if (trusted && (readChecked || std::filesystem::exists(path, ec))) {
            const tinyxml2::XMLError parsed
                = readChecked ? ParseXmlBytes(document, path, checked) : LoadXmlDiskDocument(document, path);
            read = parsed == tinyxml2::XML_SUCCESS && document.FirstChildElement("ActiveState");
            if (!read) {
                LogWarning("Game: the saved game " + path + " cannot be read (line " +
                    std::to_string(document.ErrorLineNum()) + "): the game starts afresh");
                KeepBrokenFile(path);
                if (playerFile)
                    GamePort::Current().QueueMessage("BrokenUserSave");
            }
        }
    }
    if (!read) {
        FreshStart(levelId, false);
        return true;
    }

    const tinyxml2::XMLElement* root = document.FirstChildElement("ActiveState");
    if (!root) {
        FreshStart(levelId, false);
        return true;
    }
    ClearPassiveGames();
    const std::string activeGame = player ? player->mActiveGameID : std::string("normal");
    const tinyxml2::XMLElement* game = nullptr;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("game"); element;
         element = element->NextSiblingElement("game")) {
        const char* id = element->Attribute("id");
        if (!id)
            continue;
        if (id == activeGame) {
            if (!game)
                game = element;
        } else {
            passiveGames->RootElement()->InsertEndChild(element->DeepClone(passiveGames.get()));
        }
    }

    std::string target = levelId;
    if (target.empty() && game) {
        target = ResumedLevel(*game, activeGame, *levels, true);
        MapPreloader* preloader = MapPreloader::Peek();
        if (preloader && levels->IsKnownLevel(target) && !levels->GetLevel(target).mapFile.empty())
            preloader->EnqueueLevel(target);
    }
    levels->LoadLevelsState(soundsToRestore, target, root->FirstChildElement("Levels"));
    // Without this game's element and without a level asked for, the level
    // is chosen by the fresh start below: entering the empty id here would
    // only reload the old scene.
    if (game || !levelId.empty())
        SwitchToLevel(target);
    LoadCountersState(root->FirstChildElement("Counters"));

    // The diary, guide, inventories and playlists come back before the
    // items and the score; the task list, hint button and the rest after.
    auto readsEarly = [](GameStateSlot slot) {
        return slot < GameStateSlot::TaskList || slot == GameStateSlot::Playlists;
    };
    const SavedGameRead how { savedGame, saveBlocked };
    if (game)
        for (const auto& [slot, section] : gameStateSections)
            if (readsEarly(slot) && section.load)
                section.load(*game, how);
    LoadQUItemsState(*root);
    const tinyxml2::XMLElement* score = root->FirstChildElement("Score");
    if (!score && game)
        score = game->FirstChildElement("Score");
    if (Score* state = Score::Peek())
        state->LoadState(score);
    if (Facebook* publisher = Facebook::Peek()) {
        publisher->LoadState(game);
        publisher->Reset();
    }
    if (game) {
        for (const auto& [slot, section] : gameStateSections)
            if (!readsEarly(slot) && section.load)
                section.load(*game, how);
        return true;
    }
    FreshStart(levelId, true);
    return true;
}

std::string QUItemManager::StartLevelId() const
{
    if (!levels)
        return std::string();
    // The file ReadSavedGame reads for "currentPlayer".
    std::string path = PlayerSaveFile();
    if (path.empty())
        path = SaveFolder() + kFallbackSave;
    tinyxml2::XMLDocument document;
    std::error_code ec;
    const tinyxml2::XMLElement* root = nullptr;
    if (std::filesystem::exists(path, ec) && LoadXmlDiskDocument(document, path) == tinyxml2::XML_SUCCESS)
        root = document.FirstChildElement("ActiveState");
    // No readable file: a fresh start.
    if (!root)
        return levels->firstLevelId;
    UserPlayersManager::PlayerPtr player = CurrentPlayer();
    const std::string activeGame = player ? player->mActiveGameID : std::string("normal");
    const tinyxml2::XMLElement* game = root->FirstChildElement("game");
    while (game && Attribute(*game, "id") != activeGame)
        game = game->NextSiblingElement("game");
    // A file without this game's element: the fresh start of a file read.
    if (!game)
        return levels->GetExtraGameFirstLevel();
    return ResumedLevel(*game, activeGame, *levels, false);
}

void QUItemManager::FreshStart(const std::string& levelId, bool fileRead)
{
    // A new game does not inherit another player's other game.
    if (!fileRead)
        ClearPassiveGames();
    std::string target = levelId;
    if (target.empty())
        target = fileRead ? levels->GetExtraGameFirstLevel() : levels->firstLevelId;
    ResetActiveItem(true);
    for (const auto& [slot, section] : gameStateSections)
        if (section.fresh && slot != GameStateSlot::TaskList)
            section.fresh();
    SwitchToLevel(target);
    for (const auto& [slot, section] : gameStateSections)
        if (section.fresh && slot == GameStateSlot::TaskList)
            section.fresh();
}

// ---------------------------------------------------------------------------
// The level change

bool QUItemManager::LoadGameState(const std::string& fileName, const std::string& levelId, const std::string& mode,
    bool savedGame)
{
    std::string target = levelId;
    if (!target.empty() && !levels->IsKnownLevel(target)) {
        LogWarning("Game: Unknown level: " + target);
        if (!savedGame)
            return false;
        target.clear();
    }
    // A level whose entry enters a level again (two "loadActivity" in its
    // entry script) would be entered frame after frame for ever: past this
    // many entries without a key or a button pressed, a change is refused
    // until the player presses one.
    if (!mode.empty() && ++levelEntriesWithoutInput > kMostLevelEntriesWithoutInput) {
        if (levelEntriesWithoutInput == kMostLevelEntriesWithoutInput + 1)
            LogWarning("Game: level change refused: " + std::to_string(kMostLevelEntriesWithoutInput)
                + " levels were entered in a row without the player pressing a key or a button (does a level's entry "
                  "enter a level again?): "
                + (target.empty() ? std::string("the saved game") : target));
        return false;
    }

    // Leaving the current level.
    if (target.empty())
        for (const auto& [slot, section] : gameStateSections)
            if (section.loading)
                section.loading();
    ResetActiveItem(true);
    // Nothing flies into the level being left any more: a flight whose end
    // never comes (a hint's, deleted with its level) must not keep the set
    // busy, which holds back the found-items popup for good.
    FlyingItems::Clear();
    if (TaskScripts().stopGameRoutines)
        TaskScripts().stopGameRoutines();
    StopLevelCounters(levels->currentLevelId);
    RunTasks(levels->GetLevelTasks("", "quitLevel"), false);
    const bool saveBlocked = saveBlockCount > 0;
    if (!savedGame) {
        // While saving is held the state of the level being left stays in
        // memory, where the reading below finds it; the save after entering
        // writes it.
        if (saveBlocked && initialised)
            KeepUnsaved(PlayerSaveFile(), BuildSavedGame());
        else
            SaveGameState("", false);
    }
    if (mode.empty())
        return false;

    // Reading and entering.
    ReadSavedGame(fileName, target, mode, savedGame, saveBlocked);

    // After entering.
    levels->AddDeferredLevelTask("enterLevel");
    saveBlockCount = 0;
    SaveGameState("", false);
    CompleteLevelEntry(levels->currentLevelId);
    return true;
}

bool QUItemManager::SwitchToLevel(const std::string& levelId)
{
    if (levels && !levelId.empty() && !levels->FindLevel(levelId))
        WarnUnknownLevel(levelId, "level change");
    if (DCManager* commands = DCManager::Instance())
        commands->Clear();
    highlightNodes.clear();
    const std::string leaving = levels->currentLevelId;
    SoundManager* sound = SoundManager::Peek();
    if (sound) {
        sound->StopChannel("Voice");
        sound->FreeVideoSounds();
        if (!leaving.empty())
            sound->UnloadLevelSounds(leaving);
    }

    const QULevel& level = levels->GetLevel(levelId);
    VarDB* settings = VarDB::Instance();
    const LevelMusicPlan music =
        PlanLevelMusic(levelMusicID, level.levelMusicID, settings->GetInt("RestartLevelMusic", 0) != 0);
    if (sound && music.fadeOutOld)
        sound->SlideSoundVolume("Music", levelMusicID, settings->GetInt("FadeOutLevelMusic", 500), -1.0f);

    if (boardView)
        boardView->ForgetNodes();
    GameMoments::Publish(moment::LevelLeaving {});

    if (!level.mapFile.empty() && gameMap) {
        const std::string rule(36, '/');
        auto counts = [] {
            CEngineLib* engine = CEngineLib::Peek();
            size_t images = engine && engine->imageManager ? engine->imageManager->GetImageCount() : 0;
            size_t surfaces = engine && engine->surfaceManager ? engine->surfaceManager->GetSurfaceCount() : 0;
            return std::to_string(images) + " / Surfaces count  " + std::to_string(surfaces);
        };
        LogLine(rule);
        LogLine(" Load Level Map " + levelId);
        LogLine("Befor Load Level Map Total Images count " + counts());
        levelChanged = true;
        gameMap->LoadLevel(level.mapFile, level.folder, level.gameMode);
        // Under a main menu shown already (a player switched, a game
        // played from it) the new map's videos wait with the rest of the
        // game; hiding the menu resumes them.
        if (GameBoard* board = GameBoard::Peek(); board && board->IsMainMenuShown())
            if (CEngineLib* engine = CEngineLib::Peek(); engine && engine->videoManager)
                engine->videoManager->PauseAll();
        LogLine("After Load Level Map Total Images count " + counts());
        LogLine(rule);
    }
    pendingSayText.clear();
    pendingSaySound.clear();
    pendingSayVoice.clear();

    float musicVolume = 0.75f;
    float soundVolume = 0.75f;
    UserPlayersManager::PlayerPtr player = CurrentPlayer();
    if (!player)
        if (UserPlayersManager* players = UserPlayersManager::Peek())
            player = players->GetDefaultPlayer();
    if (player) {
        musicVolume = player->mMusicVol;
        soundVolume = player->mSoundVol;
    }
    if (sound) {
        if (music.stopOld)
            sound->StopSound("Music", levelMusicID);
        if (!music.play.empty()) {
            if (music.restart)
                sound->PlaySound("Music", music.play);
            else
                sound->PlaySoundNoRestart("Music", music.play);
        }
        if (music.fadeIn) {
            sound->SetSoundLoop("Music", music.play, true);
            sound->FadeInSound("Music", music.play, settings->GetInt("FadeInLevelMusic", 500), musicVolume);
        }
    }
    levelMusicID = music.current;

    if (sound) {
        sound->LoadLevelSounds(levelId);
        sound->SetChannelVolume("Sound", soundVolume);
        sound->SetChannelVolume("Music", musicVolume);
        sound->SetChannelVolume("Video", soundVolume);
    }
    levels->SetActiveLevel(levelId);
    SetGameMode(level.gameMode, false);
    InitQItemLoad(false, -1);
    if (GraphicMasksManager* masks = GraphicMasksManager::Peek())
        masks->visible = false;
    if (player && !player->mHOItemGroupID.empty())
        hoGroupSetID = player->mHOItemGroupID;
    if (gameMode != GameMode::Quest) {
        ApplyHOGroupSet(levelId, hoGroupSetID);
        RebuildHOList();
    }
    return true;
}

void QUItemManager::CompleteLevelEntry(const std::string& levelId)
{
    allFindArmed = true;
    ResetActiveItem(false);
    RebuildHOList();
    // The one way out of quest logic: the level change's port starts the
    // in-game windows over, start the level's puzzle (any other level stops a
    // running one), reset the input and fade the scene in.
    if (LevelChangePort* levelChange = LevelChangePort::Installed())
        levelChange->OnEnterLevel(levelId);
    if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
        zones->CloseAll(false);
    backRequestGuard.clear();
}

void QUItemManager::StopLevelCounters(const std::string& levelId)
{
    const std::string level = levelId.empty() ? levels->currentLevelId : levelId;
    if (DCManager* commands = DCManager::Instance())
        commands->FinishByOwner(level);
    std::vector<std::string> names;
    for (const auto& [name, counter] : counters)
        if (counter->levelID == level)
            names.push_back(name);
    for (const std::string& name : names) {
        QUCounter* counter = FindCounter(name);
        if (!counter)
            continue;
        if (counter->temporary) {
            countersToDelete.push_back(name);
            continue;
        }
        if (!counter->Active || !counter->IsLocal)
            continue;
        if (counter->Val < counter->maxVal) {
            TaskList forceExit = counter->GetTasks("taskForceExit");
            if (!forceExit.empty())
                RunTasks(forceExit, false);
        }
        QUTask stop;
        stop.kind = 0;
        stop.counterID = name;
        stop.taskID = "stopCounter";
        RunCounterCommand(stop);
    }
}

void QUItemManager::GoBackLevel()
{
    const std::string back = levels->GetLevelBackID("");
    if (back == backRequestGuard)
        return;
    backRequestGuard = back;
    if (!back.empty()) {
        if (LevelChangePort* levelChange = LevelChangePort::Installed())
            levelChange->RequestLevelLoad("", back, "currentPlayer", false);
        else
            LoadGameState("", back, "currentPlayer", false);
    } else {
        GamePort::Current().Say("TECH_Back", "none", "none", 1);
    }
}

