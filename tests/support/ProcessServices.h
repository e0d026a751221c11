#pragma once

// The process-wide services the game's owner makes first and ends last (the
// game log, the settings, the game timers, the platform): every test gets
// fresh ones, made before its fixture and ended after it, so that no test
// finds what an earlier one left in them. Code under test reaches them as
// the game does, through Instance(). (The test programs' main makes them
// around each test; a fuzz target makes them once for its run.)
//
// A test (or its fixture's end) that wants one of them new again, empty and
// with the old one ended (a log's file closed, its held-back counts
// written), renews it; what it publishes of its own stands in their place
// until it ends.
namespace test {

// Fresh services in place of any standing; their end.
void MakeProcessServices();
void EndProcessServices();

void RenewLog();
void RenewSettings();
// A new platform object, the old one ended (its lock file and socket let go).
void RenewPlatform();
void RenewTimers();
// No timers standing, for a test of who makes them.
void EndTimers();

} // namespace test
