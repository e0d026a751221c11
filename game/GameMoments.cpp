/*
 * Hands quest logic's moments to the window port through a single subscription, whose id both
 * functions share.
 */
#include "game/GameMoments.h"

#include "quest/GameMoments.h"
#include "widgets/WindowPort.h"

namespace {

int windowsSubscription = 0;

} // namespace

void SubscribeGameMoments()
{
    if (windowsSubscription == 0)
        windowsSubscription
            = GameMoments::Subscribe([](const GameMoment& moment) { WindowPort::Instance().Take(moment); });
}

void UnsubscribeGameMoments()
{
    GameMoments::Unsubscribe(windowsSubscription);
    // Back at zero, the next SubscribeGameMoments subscribes anew.
    windowsSubscription = 0;
}
