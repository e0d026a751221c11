/*
 * Files timed node changes under string ids and steps them until they end. AddCommand builds a
 * counter, which picks the command for the action and shares a timer by id; Update then feeds that
 * timer's elapsed time to the command. Finishing just stops a counter, so its record and timer
 * stay until the next Update or a new command of that id. counters_ and idBytes_ have to change
 * together.
 */
#include "quest/DCManager.h"

#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "quest/QUItemManager.h"

#include <vector>

DCCounter::DCCounter(const std::string& ownerName, Node* target, QUItem* item, const std::string& id,
    const std::string& actionName, int value, int value2, int time, int easeTime, bool finish)
    : node(target), hadNode(target != nullptr), counterId(id), action(actionName), owner(ownerName),
      finishOnLeave(finish)
{
    TimerManager* timers = TimerManager::Instance();
    // Commands name their timers among themselves (no counter, window or
    // timer of the game's shares one). A timer of the id that an earlier
    // command made is used, not taken: it stays when this command ends.
    if (!timers->HasTimer(counterId, TimerSpace::Command))
        ownsTimer = timers->AddTimer(counterId, false, TimerSpace::Command) != nullptr;
    command = DCCommand::Create(action);
    // The record is still filed without a command; running stays false, so the next Update removes
    // it and its timer.
    if (!command) {
        LogWarning("DC_Command  :" + action + " unknown action!!! ");
        return;
    }
    command->SetParams(item, value, value2, target, time, easeTime);
    // Requested after SetParams, which has put the final value in the item by then.
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->saveRequested = true;
}

bool DCCounter::Step()
{
    // AddCommand sets running only when there is a command, so command needs no null check in
    // here.
    if (running) {
        Node* target = node.Get();
        if (hadNode && !target)
            running = false; // its node went away: nothing left to change
        else
            command->Step(TimerManager::Instance()->GetTime(counterId, TimerSpace::Command), target, running);
        // The command may just have cleared running; the timer then goes in this same call.
        if (running)
            return true;
    }
    RemoveTimer();
    return false;
}

void DCCounter::Finish()
{
    if (!command) {
        running = false;
        return;
    }
    Node* target = node.Get();
    if (hadNode && !target) {
        running = false;
        return;
    }
    command->Finish(target, running);
}

void DCCounter::RemoveTimer()
{
    if (!ownsTimer)
        return;
    ownsTimer = false;
    if (TimerManager* timers = TimerManager::Peek())
        timers->RemoveTimer(counterId, TimerSpace::Command);
}

std::string DCManager::AddCommand(const std::string& owner, const std::string& action, QUItem* item,
    const std::string& counterId, int value, int value2, Node* node, int time, int easeTime, bool finishOnLeave)
{
    std::string id = counterId;
    auto existing = counters_.find(id);
    if (existing != counters_.end()) {
        std::string message = "counterID  :" + id + " already  running!!! ";
        if (existing->second->running) {
            // With "a" running the new command becomes "a1"; a filed "a1" blocks it even if that
            // one has ended but awaits Update.
            const std::string next = id + "1";
            if (counters_.count(next)) {
                LogWarning(message + next + " running too - ERROR!!! ");
                return "";
            }
            message += " And is active - set new name " + next;
            id = next;
        } else {
            message += " del old counter";
            // Erasing a record does not remove its timer, and a leftover one would hand its
            // elapsed time to the new command.
            existing->second->RemoveTimer();
            Erase(existing);
        }
        LogWarning(message);
    }
    // Checked before the counter is built, because its constructor already makes a timer and
    // changes the item.
    if (!limit_.Admits(counters_.size(), idBytes_, id.size(), id))
        return "";
    auto record
        = std::make_unique<DCCounter>(owner, node, item, id, action, value, value2, time, easeTime, finishOnLeave);
    DCCounter& counter = *record;
    counters_[id] = std::move(record);
    idBytes_ += id.size();
    // A command done at once stays filed but not running, and its timer is not started.
    if (counter.command && !counter.command->IsDone(node)) {
        counter.running = true;
        TimerManager::Instance()->StartTimer(id, TimerSpace::Command);
    }
    return id;
}

void DCManager::Update()
{
    // Ended ids are collected first, since erasing inside the loop would invalidate its iterator.
    std::vector<std::string> ended;
    for (auto& [id, counter] : counters_)
        if (!counter->Step())
            ended.push_back(id);
    for (const std::string& id : ended)
        if (auto counter = counters_.find(id); counter != counters_.end())
            Erase(counter);
}

void DCManager::Erase(std::map<std::string, std::unique_ptr<DCCounter>>::iterator counter)
{
    // The key dies with the entry, so its size is taken off first.
    idBytes_ -= counter->first.size();
    counters_.erase(counter);
}

void DCManager::FinishByOwner(const std::string& owner)
{
    for (auto& [id, counter] : counters_)
        if (counter->owner == owner && counter->finishOnLeave)
            counter->Finish();
}

void DCManager::FinishAll()
{
    for (auto& [id, counter] : counters_)
        counter->Finish();
}

void DCManager::Clear()
{
    // The timers go with their commands: a later command of the same id
    // must not start with the old one's elapsed time.
    for (auto& [id, counter] : counters_)
        counter->RemoveTimer();
    counters_.clear();
    idBytes_ = 0;
}

bool DCManager::IsRunning(const std::string& counterId) const
{
    auto found = counters_.find(counterId);
    // An ended command answers false here while Has still finds it, until Update.
    return found != counters_.end() && found->second->running;
}
