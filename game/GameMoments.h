#pragma once

// The game's subscriptions to quest logic's moments: the windows take them
// (WindowPort::Take). Made at the board's start, ended with it; a second
// start while they stand changes nothing.
void SubscribeGameMoments();
void UnsubscribeGameMoments();
