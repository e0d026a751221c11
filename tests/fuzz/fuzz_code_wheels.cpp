// The code wheels' "mg" section as the puzzle reads it, then the lock its
// wheels make: turns, frames, the skip and the solver's turns, which must
// open it.
#include "app/Random.h"
#include "minigames/CodeLock.h"
#include "minigames/MGCode.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS)
        return 0;
    const tinyxml2::XMLElement* mg = document.FirstChildElement("mg");
    if (!mg)
        return 0;
    Random random { uint32_t(size) };
    CodeLock lock;
    for (const MGCode::WheelEntry& entry : MGCode::ReadWheels(*mg, "fuzz.xml")) {
        if (!CodeLock::ValidDigit(entry.right))
            std::abort();
        lock.AddWheel(100.0 * entry.number, 9 * CodeLock::kDigitStep, entry.right, random);
        if (lock.Count() > 64)
            break;
    }
    for (int i = 0; i < 32 && lock.Count() > 0; ++i) {
        lock.Turn(random.Below(lock.Count()), random.Below(2) == 0);
        lock.Step(0.05, 200.0);
    }
    while (lock.AnyMoving())
        lock.Step(0.05, 400.0);
    for (const auto& [wheel, forward] : lock.Solve()) {
        lock.Turn(wheel, forward);
        while (lock.AnyMoving())
            lock.Step(0.05, 400.0);
    }
    if (!lock.IsOpen())
        std::abort();
    return 0;
}
