#pragma once

#include <cstdint>
#include <random>

// The one random source of the game logic. Tests install a seeded generator.
class Random {
public:
    explicit Random(uint32_t seed = 5489u) : engine_(seed) {}

    void Seed(uint32_t seed) { engine_.seed(seed); }
    uint32_t Next() { return uint32_t(engine_()); }
    // Uniform in [0, n); 0 when n <= 0.
    int Below(int n);
    // Uniform in [lo, hi]; lo when hi < lo.
    int Range(int lo, int hi);
    // Uniform in [0, 1).
    float Unit();

private:
    std::mt19937 engine_;
};

// Seeded from the time at first use unless a test installed its own.
Random& CurrentRandom();
void InstallRandom(Random* random);
