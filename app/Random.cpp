/*
 * Draws random numbers from a Mersenne Twister: one installed generator shared by all threads, or
 * else one per thread.
 */
#include "app/Random.h"

#include <atomic>
#include <chrono>

int Random::Below(int n)
{
    if (n <= 0)
        return 0;
    return int(std::uniform_int_distribution<uint32_t>(0, uint32_t(n) - 1)(engine_));
}

int Random::Range(int lo, int hi)
{
    if (hi <= lo)
        return lo;
    return int(std::uniform_int_distribution<int64_t>(lo, hi)(engine_));
}

float Random::Unit()
{
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and never
    // rounds up to 1.
    return float(Next() >> 8) * (1.0f / 16777216.0f);
}

namespace {
std::atomic<Random*> g_installed { nullptr };
}

Random& CurrentRandom()
{
    if (Random* installed = g_installed.load(std::memory_order_acquire))
        return *installed;
    thread_local Random perThread(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    return perThread;
}

void InstallRandom(Random* random) { g_installed.store(random, std::memory_order_release); }
