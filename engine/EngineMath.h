#pragma once

#include <cstdint>

// Small numeric helpers of the engine.
class ENG_Math {
public:
    // Seeds the standard random generator with the platform tick.
    void Init();
    void End() { initialised = 0; }
    // 1, 2, 4, ... are powers of two; 0 and negative numbers are not.
    static bool IsPowerOfTwo(int n);

    uint8_t initialised = 0;
};
