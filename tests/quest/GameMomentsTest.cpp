// The moments' publisher: subscribers hear in the order they came, and one
// that leaves while a moment is told hears no more of it.
#include "quest/GameMoments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GameMoments, SubscribersHearInOrderAndOneThatLeavesHearsNoMore)
{
    std::vector<std::string> heard;
    int second = 0;
    const int first = GameMoments::Subscribe([&](const GameMoment& moment) {
        heard.push_back("first " + std::to_string(moment.index()));
        // The first leaves the second out of the moment it is hearing.
        if (std::holds_alternative<moment::LevelLeaving>(moment))
            GameMoments::Unsubscribe(second);
    });
    second = GameMoments::Subscribe(
        [&](const GameMoment& moment) { heard.push_back("second " + std::to_string(moment.index())); });

    GameMoments::Publish(moment::GameModeChanged { 1 });
    GameMoments::Publish(moment::LevelLeaving {});
    GameMoments::Publish(moment::GameModeChanged { 2 });
    GameMoments::Unsubscribe(first);
    GameMoments::Unsubscribe(first); // already gone
    GameMoments::Publish(moment::LevelLeaving {});

    const std::string changed = std::to_string(GameMoment(moment::GameModeChanged {}).index());
    const std::string leaving = std::to_string(GameMoment(moment::LevelLeaving {}).index());
    EXPECT_EQ(heard,
        (std::vector<std::string> { "first " + changed, "second " + changed, "first " + leaving, "first " + changed }));
}

} // namespace
