/*
 * Seeds the C random generator and tests integers for powers of two.
 */
#include "engine/EngineMath.h"

#include "app/Clock.h"

#include <cstdlib>

void ENG_Math::Init()
{
    std::srand(CurrentClock().Ticks());
    initialised = 1;
}

bool ENG_Math::IsPowerOfTwo(int n)
{
    // 8 halves down to 1; 12 stops at 3; 0 skips the loop.
    while (n > 1 && n % 2 == 0)
        n /= 2;
    return n == 1;
}
