#pragma once

#include "app/SingletonTemplate.h"

// The timed node commands (move, rotate, scale, fade). The commands come
// with quest logic's effects; until then there are none to step.
class DCManager : public SingletonTemplate<DCManager> {
public:
    void Update() {}
    // Deletes every command.
    void Clear() {}
    // Applies every running command's end state at once.
    void FinishAll() {}
};
