// Feeds arbitrary bytes to the particle runtime as an effect file, then loads,
// runs, copies, draws and unloads whatever emitters it holds.

#include "platform/particles/ParticleRuntime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Emitters are gathered from the whole folder tree first, then driven and unloaded, all in one
// runtime that lives for a single input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    particles::ParticleRuntime rt(size);
    rt.SetAtlasReclaim(true);
    particles::FileHandle file = rt.OpenFile(data, size);
    if (!file)
        return 0;

    std::vector<particles::EmitterHandle> emitters;
    // A std::function, so that the lambda can call itself. Folders are entered from depths 0 to
    // 31; at 32 only emitters are still loaded.
    std::function<void(int)> walk = [&](int depth) {
        particles::FolderEntry entry;
        for (bool more = rt.FindFirst(file, entry); more; more = rt.FindNext(file, entry)) {
            if (entry.isEmitter) {
                if (particles::EmitterHandle e = rt.LoadEmitter(file, entry.name))
                    emitters.push_back(e);
            } else if (depth < 32 && rt.SetFolder(file, entry.name)) {
                walk(depth + 1);
                // The current folder belongs to the file handle, so it must be the parent again
                // before the loop asks for the next entry.
                rt.SetFolder(file, "..");
            }
        }
    };
    walk(0);
    // From here on the emitters are used with their file closed.
    rt.CloseFile(file);

    rt.PlanAtlases(256, 256, emitters, 1, 0.1f);
    particles::AtlasChange change;
    while (rt.NextAtlasChange(change)) {
    }

    const double steps[] = {16.0, 0.01, 500.0, 33.3, 1e6};
    for (particles::EmitterHandle e : emitters) {
        rt.SetPosition(e, 100, 200);
        rt.SetDirection(e, 45);
        // Interpolating emitters take the five uneven steps, 0.01 up to 1e6; the others take their
        // own step five times.
        for (double dt : steps)
            rt.Update(e, rt.IsInterpolation(e) ? dt : rt.UpdateStep(e));
        rt.SetPositionMode(e, true);
        rt.SetDirectionMode(e, true);
        rt.SetPosition(e, 10, 20);
        rt.SetDirection(e, -30);
        rt.Update(e, 16.0);
        particles::ParticleList list;
        particles::ParticleQuad quad;
        // A list's quads are drained before the list itself moves on.
        for (bool more = rt.FirstList(e, list); more; more = rt.NextList(list))
            while (rt.NextQuad(list, quad)) {
            }
    }
    // The copy is updated and unloaded while its original is still loaded.
    if (!emitters.empty()) {
        particles::EmitterHandle copy = rt.Duplicate(emitters.front());
        rt.Update(copy, 20);
        rt.Unload(copy);
    }
    for (particles::EmitterHandle e : emitters)
        rt.Unload(e);
    // Drained once more, now with every emitter unloaded.
    while (rt.NextAtlasChange(change)) {
    }
    return 0;
}
