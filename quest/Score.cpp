/*
 * Keeps the score indices and derives from them the rank reached in each ranking. The
 * configuration is parsed first: it creates the indices, then the rankings whose conditions point
 * at them. Game events change index values, after which UpdateRanks recomputes the ranks and sets
 * newRank on a change. A new rank is then prepared for the notice window and later shown. Saved
 * games hold only index values, so ranks are worked out again on loading.
 */
#include "quest/Score.h"

#include "app/PakFile.h"
#include "quest/Promo.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "quest/QUItemManager.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

#include <climits>
#include <cstring>

namespace {

// The sum is formed in a wider type and then clamped, so a counter at INT_MAX stays there when 1
// is added instead of overflowing.
int SaturatingAdd(int a, int b)
{
    long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

// An exact match is required; for an unknown operation the output is left alone.
bool ParseOperation(const char* text, int& operation)
{
    static const struct {
        const char* name;
        int code;
    } kOperations[] = { { "<", ScoreCondition::kLess }, { "<=", ScoreCondition::kLessEqual },
        { ">", ScoreCondition::kGreater }, { ">=", ScoreCondition::kGreaterEqual }, { "=", ScoreCondition::kEqual } };
    for (const auto& entry : kOperations)
        if (std::strcmp(text, entry.name) == 0) {
            operation = entry.code;
            return true;
        }
    return false;
}

int CurrentGameMode()
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest ? quest->gameMode : GameMode::None;
}

} // namespace

bool ScoreCondition::Holds() const
{
    // A condition whose index is missing or switched off counts as met, so switching an index off
    // does not block the ranks that use it.
    if (!index || !index->on)
        return true;
    const int c = index->value;
    switch (operation) {
    case kEqual:
        return c == bound;
    case kGreater:
        return c > bound;
    case kGreaterEqual:
        return c >= bound;
    case kLess:
        return c < bound;
    case kLessEqual:
        return c <= bound;
    default:
        LogWarning("Game: Unknown operation for score index " + index->id);
        return false;
    }
}

bool Score::LoadConfig()
{
    const std::string path
        = JoinPath(GetResourcesFolder(), VarDB::Instance()->GetString("ScoreConfigFile", "Score.xml"));
    // Both switches are read before the file is opened, so they are set even when loading fails.
    // In that case Parse is not reached and the indices and rankings already held stay in place.
    enabled = VarDB::Instance()->GetInt("ScoreEnabled", 0) != 0;
    immediateInfo = VarDB::Instance()->GetInt("ScoreImmediateInfo", 0) != 0;
    tinyxml2::XMLDocument document;
    if (!LoadXmlFile(document, path)) {
        LogWarning("Game: Load score config error: Can't open file " + path);
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("score");
    if (!root) {
        LogWarning("Game: Load score config error: No score element in " + path);
        return false;
    }
    return Parse(root);
}

void Score::Clear()
{
    // Conditions hold plain pointers to the indices, and achieved_ is keyed by the address of a
    // ranking, so these containers must be emptied together.
    counters_.clear();
    replaced_.clear();
    rankings_.clear();
    achieved_.clear();
    newRank = false;
}

bool Score::Parse(const tinyxml2::XMLElement* element)
{
    Clear();
    if (!element)
        return false;
    bool ok = true;
    // All indices are read before any ranking, because ReadRanking looks up the index of each
    // condition and rejects one it cannot find.
    for (const tinyxml2::XMLElement* entry = element->FirstChildElement("index"); entry;
         entry = entry->NextSiblingElement("index")) {
        const char* id = GetMapAttribute("id", entry, false);
        if (!id) {
            ok = false;
            continue;
        }
        auto index = std::make_unique<ScoreIndex>();
        index->id = id;
        if (const char* on = entry->Attribute("on"))
            index->on = ParseLeadingInt(on) != 0;
        if (const char* debug = entry->Attribute("debug"))
            index->debug = ParseLeadingInt(debug) != 0;
        std::unique_ptr<ScoreIndex>& slot = counters_[index->id];
        // For a repeated id the last entry wins. The earlier object moves to replaced_ and lives
        // until the next Clear, so a pointer to it would not dangle.
        if (slot)
            replaced_.push_back(std::move(slot));
        slot = std::move(index);
    }
    bool rankingFault = false;
    for (const tinyxml2::XMLElement* entry = element->FirstChildElement("ranking"); entry;
         entry = entry->NextSiblingElement("ranking")) {
        const char* id = GetMapAttribute("id", entry, false);
        if (!id) {
            ok = false;
            rankingFault = true;
            continue;
        }
        auto ranking = std::make_unique<ScoreRanking>();
        ranking->id = id;
        // After the first fault the later rankings are still added, but without ranks. With a
        // fault in the second of three, the first is complete and the third is an empty shell.
        if (!ReadRanking(*entry, !rankingFault, *ranking)) {
            ok = false;
            rankingFault = true;
        }
        rankings_.push_back(std::move(ranking));
    }
    UpdateRanks();
    // Ranks that hold from the start are not news, so the flag set by UpdateRanks is taken back.
    newRank = false;
    return ok;
}

bool Score::ReadRanking(const tinyxml2::XMLElement& element, bool withRanks, ScoreRanking& ranking)
{
    if (!withRanks)
        return true;
    bool ok = true;
    for (const tinyxml2::XMLElement* entry = element.FirstChildElement("rank"); entry;
         entry = entry->NextSiblingElement("rank")) {
        const char* id = GetMapAttribute("id", entry, false);
        if (!id) {
            ok = false;
            continue;
        }
        auto rank = std::make_unique<ScoreRank>();
        rank->id = id;
        // After a faulty rank the later ranks get no conditions.
        if (ok) {
            for (const tinyxml2::XMLElement* test = entry->FirstChildElement("condition"); test;
                 test = test->NextSiblingElement("condition")) {
                const char* index = GetMapAttribute("index", test, false);
                const char* operation = GetMapAttribute("operation", test, false);
                const char* bound = GetMapAttribute("bound", test, false);
                auto condition = std::make_unique<ScoreCondition>();
                // The pointer stays good because the map owns each index through a unique_ptr, so
                // adding entries does not move the object.
                ScoreIndex* counter = index ? Find(index) : nullptr;
                if (index && !counter)
                    LogWarning(std::string("Game: Unknown score index: ") + index);
                if (!counter || !operation || !bound || !ParseOperation(operation, condition->operation)) {
                    if (operation && !ParseOperation(operation, condition->operation))
                        LogWarning(std::string("Game: Load score config error: Unknown operation ") + operation);
                    // Only the faulty condition is left out here; the remaining ones of the same
                    // rank are still read. Later ranks of this ranking get none, and UpdateRanks
                    // passes over a rank without conditions.
                    ok = false;
                    continue;
                }
                condition->index = counter;
                condition->bound = ParseLeadingInt(bound);
                rank->conditions.push_back(std::move(condition));
            }
        }
        ranking.ranks.push_back(std::move(rank));
    }
    return ok;
}

ScoreIndex* Score::Find(const std::string& id) const
{
    auto found = counters_.find(id);
    return found == counters_.end() ? nullptr : found->second.get();
}

void Score::Add(const std::string& id, int value) { ChangeIndexValue(id, value, false, false); }

// Changes one index by adding or, with assign, by setting the value. With update false the ranks
// are left as they were, so that a caller can make several changes and call UpdateRanks once at
// the end.
void Score::ChangeIndexValue(const std::string& id, int value, bool update, bool assign)
{
    ScoreIndex* index = Find(id);
    if (!index) {
        LogWarning("Game: Unknown score index: " + id);
        return;
    }
    index->value = assign ? value : SaturatingAdd(index->value, value);
    // The promo receives the value after the change, whichever index it belongs to; the id is not
    // passed along.
    if (Promo* promo = Promo::Peek(); promo && promo->IsEnabled())
        promo->OnScoreChanged(index->value);
    if (!update)
        return;
    UpdateRanks();
    if (newRank) {
        PrepareRankInfo();
        // Without immediateInfo the notice is only prepared, and it waits for a call of
        // ShowRankInfo.
        if (immediateInfo)
            ShowRankInfo();
    }
}

void Score::ResetIndexValue(const std::string& id)
{
    if (ScoreIndex* index = Find(id))
        index->value = 0;
    else
        LogWarning("Game: Unknown score index: " + id);
}

int Score::GetIndexValue(const std::string& id) const
{
    if (ScoreIndex* index = Find(id))
        return index->value;
    LogWarning("Game: Unknown score index: " + id);
    return 0;
}

// Records the reached rank and, as achieved, every rank listed up to it. With ranks A, B and C and
// B reached, the ids of A and B are entered. The rank must not be null, since its id is read on a
// change.
bool Score::SetReachedRank(ScoreRanking& ranking, ScoreRank* rank)
{
    const bool changed = ranking.reached != rank;
    ranking.reached = rank;
    std::set<std::string>& ids = achieved_[&ranking];
    for (const auto& entry : ranking.ranks) {
        ids.insert(entry->id);
        if (entry.get() == rank)
            break;
    }
    if (changed) {
        // Ids are stored rather than pointers; they wait here until the notice is prepared and
        // shown.
        pendingRanking = ranking.id;
        pendingRank = rank->id;
    }
    ids.insert(std::string());
    return changed;
}

// Recomputes the achieved ids and the reached rank of each ranking. It only ever sets newRank;
// clearing it is up to the callers and ShowRankInfo.
void Score::UpdateRanks()
{
    achieved_.clear();
    for (const auto& ranking : rankings_) {
        ScoreRank* qualifying = nullptr;
        // Ranks are tried from the last to the first, so the file must list them in rising order.
        // With bounds ">= 10" and ">= 20", a value of 25 gives the second rank and 12 the first.
        // When scoring is disabled the loop does not run and no rank qualifies.
        for (auto it = ranking->ranks.rbegin(); it != ranking->ranks.rend() && enabled; ++it) {
            const ScoreRank& rank = **it;
            // A rank without conditions can never be reached; otherwise it would hold for any
            // score.
            if (rank.conditions.empty())
                continue;
            bool holds = true;
            for (const auto& condition : rank.conditions)
                if (!condition->Holds()) {
                    holds = false;
                    break;
                }
            if (holds) {
                qualifying = it->get();
                break;
            }
        }
        if (qualifying) {
            if (SetReachedRank(*ranking, qualifying))
                newRank = true;
            continue;
        }
        achieved_[ranking.get()].insert(std::string());
        // Losing a rank counts as a change as well, for instance after an index was reset.
        if (ranking->reached) {
            ranking->reached = nullptr;
            newRank = true;
        }
    }
}

void Score::PrepareRankInfo()
{
    if (pendingRanking.empty() || pendingRank.empty())
        return;
    if (notice)
        notice->SetRank(pendingRanking, pendingRank);
    // Without the notice window there is nothing to show.
    noticeReady = notice != nullptr;
}

// Shows a prepared notice once: the pending ids and noticeReady are cleared afterwards, so a
// second call does nothing until PrepareRankInfo has run again.
void Score::ShowRankInfo()
{
    if (!noticeReady)
        return;
    if (notice)
        notice->ShowNotice();
    newRank = false;
    pendingRanking.clear();
    pendingRank.clear();
    noticeReady = false;
}

void Score::HideRankInfo()
{
    if (notice)
        notice->HideNotice();
}

// For callers that changed indices with Add and then called UpdateRanks themselves. It prepares
// the notice but does not show it, whatever immediateInfo says.
void Score::PrepareAfterUpdate()
{
    if (newRank && !pendingRanking.empty() && !pendingRank.empty())
        PrepareRankInfo();
}

void Score::OnHintUsed()
{
    // Each hint counts twice, in the index of the current mode and in the total "HintUsed". In
    // other modes, or without quest logic, it is not counted at all.
    switch (CurrentGameMode()) {
    case GameMode::Quest:
        ChangeIndexValue("QuestHintUsed", 1, true, false);
        ChangeIndexValue("HintUsed", 1, true, false);
        break;
    case GameMode::Hog:
        ChangeIndexValue("HOHintUsed", 1, true, false);
        ChangeIndexValue("HintUsed", 1, true, false);
        // Remembered until the scene is completed, when it decides whether the streaks without
        // hints go on.
        hintUsedInScene = true;
        break;
    case GameMode::Frog:
        ChangeIndexValue("FROHintUsed", 1, true, false);
        ChangeIndexValue("HintUsed", 1, true, false);
        break;
    default:
        break;
    }
}

void Score::OnRandomClickPenalty()
{
    const int mode = CurrentGameMode();
    if (mode == GameMode::Hog) {
        Add("HORandomClickPenalty", 1);
        penaltyInScene = true;
    } else if (mode == GameMode::Frog) {
        Add("FRORandomClickPenalty", 1);
    }
    // The total grows in every mode, while the separate indices grow only in theirs. The ranks are
    // updated once, after all the additions.
    Add("RandomClickPenalty", 1);
    UpdateRanks();
    PrepareAfterUpdate();
}

// Counts a completed scene and keeps three streaks. For a clean scene, one with a hint and another
// clean one, the streak without hints goes 1, 0, 1, the one without penalties 1, 2, 3, and the one
// without either 1, 0, 1.
void Score::OnHOCompleted()
{
    Add("HOCompleted", 1);
    if (hintUsedInScene) {
        ResetIndexValue("HOCompleted_InRow_NoHint");
        ResetIndexValue("HOCompleted_InRow_NoHint_NoPenalty");
    } else {
        Add("HOCompleted_InRow_NoHint", 1);
    }
    if (penaltyInScene) {
        ResetIndexValue("HOCompleted_InRow_NoPenalty");
        ResetIndexValue("HOCompleted_InRow_NoHint_NoPenalty");
    } else {
        Add("HOCompleted_InRow_NoPenalty", 1);
    }
    if (!hintUsedInScene && !penaltyInScene)
        Add("HOCompleted_InRow_NoHint_NoPenalty", 1);
    // Both flags describe a single scene, so they are cleared here, after the streaks have used
    // them.
    hintUsedInScene = false;
    penaltyInScene = false;
    // The ranks are judged only now, so that no condition sees streaks that are half updated.
    UpdateRanks();
    PrepareAfterUpdate();
}

// Only id and value are written; the on and debug switches come from the configuration, and the
// ranks follow from the values.
void Score::SaveState(tinyxml2::XMLElement& element) const
{
    for (const auto& [id, index] : counters_) {
        tinyxml2::XMLElement* child = element.InsertNewChildElement("index");
        child->SetAttribute("id", id.c_str());
        child->SetAttribute("value", index->value);
    }
}

void Score::LoadState(const tinyxml2::XMLElement* element)
{
    if (!element)
        return;
    // The configuration must be loaded before this, because ids without an index are skipped with
    // a warning. An index the saved game does not mention keeps its present value, and one saved
    // without a value becomes 0.
    for (const tinyxml2::XMLElement* entry = element->FirstChildElement("index"); entry;
         entry = entry->NextSiblingElement("index")) {
        const char* id = entry->Attribute("id");
        if (!id)
            continue;
        ScoreIndex* index = Find(id);
        if (!index) {
            LogWarning(std::string("Game: Unknown score index: ") + id);
            continue;
        }
        const char* value = entry->Attribute("value");
        index->value = value ? ParseLeadingInt(value) : 0;
    }
    UpdateRanks();
    // Ranks regained by loading are not announced again.
    newRank = false;
}

void Score::Reset()
{
    pendingRanking.clear();
    pendingRank.clear();
    for (auto& [id, index] : counters_)
        index->value = 0;
    // The ranks are recomputed rather than just cleared, because a condition such as "< 5" already
    // holds when the index is 0.
    UpdateRanks();
    newRank = false;
    // A notice prepared for the old game is not shown in the new one.
    noticeReady = false;
}

std::string Score::GetDebugText() const
{
    // One line for each index marked for debugging, such as "HintUsed : 3"; empty when none is
    // marked.
    std::string text;
    for (const auto& [id, index] : counters_)
        if (index->debug)
            text += id + " : " + std::to_string(index->value) + "\n";
    return text;
}
