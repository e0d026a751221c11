#pragma once

// Builds small effect files for the particle runtime tests.

#include "platform/particles/ParticleRuntime.h"

#include <string>
#include <vector>

namespace fx {

// A frame of the given size; its bytes are a stand-in (the runtime never
// decodes them).
inline std::string Frame(int w = 32, int h = 32, const std::string& base64 = "AAEC")
{
    return "<frame width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">" + base64 +
           "</frame>";
}

inline std::string Layer(const std::string& attrs, const std::string& body = Frame())
{
    return "<layer " + attrs + ">" + body + "</layer>";
}

inline std::string Emitter(const std::string& name, const std::string& attrs, const std::string& layers)
{
    return "<emitter name=\"" + name + "\" " + attrs + ">" + layers + "</emitter>";
}

inline std::string File(const std::string& body)
{
    return "<?xml version=\"1.0\"?><particles version=\"1\">" + body + "</particles>";
}

inline particles::FileHandle Open(particles::ParticleRuntime& rt, const std::string& text)
{
    return rt.OpenFile(text.data(), text.size());
}

// Opens a file holding one emitter at the top and loads it.
inline particles::EmitterHandle LoadOne(particles::ParticleRuntime& rt, const std::string& emitterAttrs,
                                        const std::string& layers, const std::string& name = "e")
{
    particles::FileHandle file = Open(rt, File(Emitter(name, emitterAttrs, layers)));
    if (!file)
        return 0;
    particles::EmitterHandle e = rt.LoadEmitter(file, name);
    rt.CloseFile(file);
    return e;
}

// Hands out every queued atlas change.
inline std::vector<particles::AtlasChange> Drain(particles::ParticleRuntime& rt)
{
    std::vector<particles::AtlasChange> out;
    particles::AtlasChange c;
    while (rt.NextAtlasChange(c))
        out.push_back(c);
    return out;
}

// Every quad of the emitter, list by list, after placing its images in an
// atlas (when they are not placed yet).
inline std::vector<particles::ParticleQuad> Quads(particles::ParticleRuntime& rt, particles::EmitterHandle e)
{
    particles::EmitterHandle one[] = {e};
    rt.PlanAtlases(256, 256, one, 1, 0.1f);
    Drain(rt);
    std::vector<particles::ParticleQuad> out;
    particles::ParticleList list;
    for (bool more = rt.FirstList(e, list); more; more = rt.NextList(list)) {
        particles::ParticleQuad q;
        while (rt.NextQuad(list, q))
            out.push_back(q);
    }
    return out;
}

struct Centre {
    float x, y;
};

inline Centre CentreOf(const particles::ParticleQuad& q)
{
    return Centre{(q.f[0] + q.f[4] + q.f[8] + q.f[12]) / 4, (q.f[1] + q.f[5] + q.f[9] + q.f[13]) / 4};
}

} // namespace fx
