#pragma once

#include "app/KeptNames.h"
#include "app/SingletonTemplate.h"
#include "scene/Node.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class QUItem;

// One timed change of a node: set up once, stepped with the elapsed time of
// its timer, finished at once on demand. Durations and ease times are kept
// in milliseconds. The node may be null throughout (a command started
// without one changes nothing visible).
class DCCommand {
public:
    virtual ~DCCommand() = default;
    // Asked once, right after SetParams: true when there is nothing to run
    // (the final value has been applied then).
    virtual bool IsDone(Node* node) = 0;
    virtual void Step(int64_t elapsed, Node* node, bool& running) = 0;
    // Sets the command up and records its final value in the item, so that
    // a game saved while it runs already holds the end state. Time and ease
    // time in 10 ms units.
    virtual void SetParams(QUItem* item, int value, int value2, Node* node, int time, int easeTime) = 0;
    // Applies the final value at once; running := false.
    virtual void Finish(Node* node, bool& running) = 0;

    // The command class of an action name ("fade", "Fade", "FadeD", "move",
    // ...); null for an unknown one.
    static std::unique_ptr<DCCommand> Create(const std::string& action);
};

// One running command under its counter id, timed by the named timer of the
// same id. The node is held by a handle: a node deleted while the command
// runs (a level change, a landed flight, a removed node) ends the command.
class DCCounter {
public:
    DCCounter(const std::string& owner, Node* node, QUItem* item, const std::string& counterId,
        const std::string& action, int value, int value2, int time, int easeTime, bool finishOnLeave);

    // Advances the command; false once it no longer runs (its timer is
    // removed then).
    bool Step();
    void Finish();
    // Removes the timer if this command made it.
    void RemoveTimer();

    NodeHandle node;
    bool hadNode = false;
    std::string counterId;
    std::string action;
    std::string owner;
    bool finishOnLeave = false;
    bool running = false;
    // The command made its timer (among the commands' timers,
    // TimerSpace::Command; one of the id found already belongs to an
    // earlier command and is left in place).
    bool ownsTimer = false;
    std::unique_ptr<DCCommand> command;
};

// The running timed node commands (fade, scale, rotate, move; absolute and
// relative), by counter id, stepped once per frame by quest logic. Owns its
// records.
class DCManager : public PublishedInstance<DCManager> {
public:
    // Starts a command of the action on the node (either may be null) and
    // files it under the counter id; time and ease time in 10 ms units. A
    // running command of that id keeps running and the new one takes the id
    // + "1"; when that is taken too nothing starts. Answers the id used, or
    // "" when none. Past kMaxCommands running, or kMaxIdBytes of their ids
    // together, nothing starts either (a warning): a script naming one new
    // node after another cannot file commands, and their timers, without
    // end.
    std::string AddCommand(const std::string& owner, const std::string& action, QUItem* item,
        const std::string& counterId, int value, int value2, Node* node, int time, int easeTime, bool finishOnLeave);
    // Steps every command in id order and removes those that ended.
    void Update();
    // Finishes the owner's commands that finish on leave (a level or a zoom
    // zone left); the next Update removes them.
    void FinishByOwner(const std::string& owner);
    // Finishes every command; the next Update removes them.
    void FinishAll();
    // Deletes every command and its timer without applying it (before the
    // nodes of a map go away).
    void Clear();

    bool Has(const std::string& counterId) const { return counters_.count(counterId) != 0; }
    bool IsRunning(const std::string& counterId) const;
    size_t Count() const { return counters_.size(); }
    size_t IdBytes() const { return idBytes_; }

    static constexpr size_t kMaxCommands = 4096;
    static constexpr size_t kMaxIdBytes = size_t(2) << 20;

private:
    void Erase(std::map<std::string, std::unique_ptr<DCCounter>>::iterator counter);

    std::map<std::string, std::unique_ptr<DCCounter>> counters_;
    // The bytes of the ids filed.
    size_t idBytes_ = 0;
    KeptNamesLimit limit_ { "Game: timed node commands running", kMaxCommands, kMaxIdBytes };
};
