/*
 * Keeps one set of process-wide services behind a single pointer, which is null before
 * MakeProcessServices and after EndProcessServices; the functions that renew or end one member do
 * nothing while it is null.
 */
#include "tests/support/ProcessServices.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"

#include <memory>

namespace test {
namespace {

// Ended in the reverse of their making, as the game's owner ends them.
struct Services {
    Owned<VarDB> settings;
    Owned<SystemDebug> log;
    Owned<Platform> platform;
    Owned<TimerManager> timers;
};

std::unique_ptr<Services> g_services;

} // namespace

void MakeProcessServices()
{
    // The standing set ends before the next is built; assigning the new set straight away would
    // have both alive at once.
    g_services.reset();
    g_services = std::make_unique<Services>();
    g_services->settings.Make();
    g_services->log.Make();
    g_services->platform.Adopt(Platform::Make());
    g_services->timers.Make();
}

void EndProcessServices() { g_services.reset(); }

void RenewLog()
{
    if (g_services)
        g_services->log.Make();
}

void RenewSettings()
{
    if (g_services)
        g_services->settings.Make();
}

void RenewPlatform()
{
    if (g_services)
        g_services->platform.Adopt(Platform::Make());
}

void RenewTimers()
{
    if (g_services)
        g_services->timers.Make();
}

void EndTimers()
{
    if (g_services)
        g_services->timers.Reset();
}

} // namespace test
