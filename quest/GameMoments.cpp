#include "quest/GameMoments.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct Entry {
    int id = 0;
    GameMoments::Subscriber subscriber;
    bool live = true;
};

std::vector<std::shared_ptr<Entry>>& Subscribers()
{
    static std::vector<std::shared_ptr<Entry>> subscribers;
    return subscribers;
}

int lastId = 0;

} // namespace

int GameMoments::Subscribe(Subscriber subscriber)
{
    auto entry = std::make_shared<Entry>();
    entry->id = ++lastId;
    entry->subscriber = std::move(subscriber);
    Subscribers().push_back(entry);
    return entry->id;
}

void GameMoments::Unsubscribe(int id)
{
    auto& subscribers = Subscribers();
    auto found
        = std::find_if(subscribers.begin(), subscribers.end(), [id](const auto& entry) { return entry->id == id; });
    if (found == subscribers.end())
        return;
    (*found)->live = false;
    subscribers.erase(found);
}

void GameMoments::Publish(const GameMoment& moment)
{
    // A subscriber may subscribe or leave while it hears the moment: the
    // moment goes to those there when it was published and still there.
    const std::vector<std::shared_ptr<Entry>> hearing = Subscribers();
    for (const auto& entry : hearing)
        if (entry->live && entry->subscriber)
            entry->subscriber(moment);
}
