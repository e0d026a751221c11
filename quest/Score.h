#pragma once

#include "app/SingletonTemplate.h"
#include "scene/ResourceMap.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

// What the scores need of the rank notice window ("WindowScore").
class RankNotice {
public:
    virtual ~RankNotice() = default;
    // Fills the notice with a ranking and its newly reached rank.
    virtual void SetRank(const std::string& rankingId, const std::string& rankId) = 0;
    // Shows the notice through its show delay (starting its auto-hide).
    virtual void ShowNotice() = 0;
    // Takes the notice off the screen at once (no slide, no fade), with a
    // pending show and its auto-hide.
    virtual void HideNotice() = 0;
};

// One named statistic ("index" of the score rules).
struct ScoreIndex {
    std::string id;
    int value = 0;
    // Off: every condition on this counter holds, whatever its value.
    bool on = true;
    // Listed by the debug text.
    bool debug = false;
};

// counter <operation> bound.
struct ScoreCondition {
    enum Operation { kEqual = 0, kGreater = 1, kGreaterEqual = 2, kLess = 3, kLessEqual = 4 };
    ScoreIndex* index = nullptr;
    int operation = kEqual;
    int bound = 0;
    bool Holds() const;
};

struct ScoreRank {
    std::string id;
    std::vector<std::unique_ptr<ScoreCondition>> conditions;
};

// An achievement: ranks from the lowest to the highest.
struct ScoreRanking {
    std::string id;
    std::vector<std::unique_ptr<ScoreRank>> ranks;
    ScoreRank* reached = nullptr;
};

// The player's statistics and achievements for the running game: named
// counters fed by the game and by two quest effects, and rankings whose
// ranks are reached when all their conditions on the counters hold. A newly
// reached rank is announced by the notice window, at once or at the next
// level entry. The counters travel in the saved game.
class Score : public PublishedInstance<Score>, public XMLNodeImplementation {
public:
    using AchievedRanks = std::map<const ScoreRanking*, std::set<std::string>>;

    // Reads the rules ("ScoreConfigFile", "Score.xml" in the resources
    // folder) and the settings "ScoreEnabled" and "ScoreImmediateInfo".
    // False when the file cannot be read or holds faults (the good parts
    // are kept).
    bool LoadConfig();
    // Reads the "score" element: counters, then rankings. A faulty element
    // is skipped alone (with a warning) and makes the result false.
    bool Parse(const tinyxml2::XMLElement* element) override;
    // Forgets every counter and ranking.
    void Clear();

    // Adds the value to the counter (assign: sets it); sums saturate at the
    // limits of int. An undeclared counter only warns. With update the
    // ranks are re-evaluated and a new rank is prepared for the notice
    // (shown at once with "ScoreImmediateInfo").
    void ChangeIndexValue(const std::string& id, int value, bool update, bool assign);
    // Sets the counter to 0 without re-evaluation.
    void ResetIndexValue(const std::string& id);
    // 0 and a warning for an undeclared counter.
    int GetIndexValue(const std::string& id) const;
    bool HasIndex(const std::string& id) const { return counters_.count(id) != 0; }

    void UpdateRanks();
    // Fills the notice window when a ranking reached a new rank.
    void PrepareRankInfo();
    // Shows a prepared notice.
    void ShowRankInfo();
    // Takes a notice on screen away; a prepared one stays prepared. The
    // board calls it when a level is left: a notice belongs to the level it
    // was shown on and must not stand over the next one.
    void HideRankInfo();

    // The event entry points: a hint taken, a random-click penalty started,
    // a hidden-object scene completed (by the game mode of quest logic).
    void OnHintUsed();
    void OnRandomClickPenalty();
    void OnHOCompleted();

    // Appends an "index" child (id, value) per counter to the element.
    void SaveState(tinyxml2::XMLElement& element) const;
    // Counters from the element's "index" children (none: nothing);
    // counters it does not name keep their values.
    void LoadState(const tinyxml2::XMLElement* element);
    // A new game: every counter 0, no pending notice.
    void Reset();

    // "id : value" lines of the counters marked debug.
    std::string GetDebugText() const;
    const AchievedRanks& GetAchievedRanks() const { return achieved_; }
    const std::vector<std::unique_ptr<ScoreRanking>>& Rankings() const { return rankings_; }

    // The notice window, handed over by the game once its windows are
    // made; none: a reached rank is not announced.
    RankNotice* notice = nullptr;
    bool enabled = false;
    bool immediateInfo = false;
    bool newRank = false;
    bool noticeReady = false;
    std::string pendingRanking;
    std::string pendingRank;
    bool hintUsedInScene = false;
    bool penaltyInScene = false;

private:
    ScoreIndex* Find(const std::string& id) const;
    void Add(const std::string& id, int value);
    bool SetReachedRank(ScoreRanking& ranking, ScoreRank* rank);
    // Fills the notice without showing it (penalties, scenes completed).
    void PrepareAfterUpdate();
    bool ReadRanking(const tinyxml2::XMLElement& element, bool withRanks, ScoreRanking& ranking);

    std::map<std::string, std::unique_ptr<ScoreIndex>> counters_;
    // Counters replaced by a later declaration of the same id (conditions
    // may still point at them).
    std::vector<std::unique_ptr<ScoreIndex>> replaced_;
    std::vector<std::unique_ptr<ScoreRanking>> rankings_;
    AchievedRanks achieved_;
};
