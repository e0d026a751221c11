#include "platform/particles/ParticleRuntime.h"

#include "platform/particles/ParticleFile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace particles {

// ---------------------------------------------------------------------------
// Random numbers: a permuted congruential generator (32-bit output).

void ParticleRandom::Seed(uint64_t seed)
{
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    Next();
    state_ += 0x853c49e6748fea9bULL + seed;
    Next();
}

uint32_t ParticleRandom::Next()
{
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t shifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (shifted >> rot) | (shifted << ((32u - rot) & 31u));
}

// ---------------------------------------------------------------------------
// Internal state.

struct Particle {
    float x, y;       // scene position
    float vx, vy;     // pixels per second
    float age, life;  // milliseconds
    float scale;      // size factor of this particle
    float rotation;   // degrees
    float spin;       // degrees per second
    int frame;
};

struct LayerState {
    std::vector<Particle> particles; // sized to the layer's capacity once
    int count = 0;
    double owed = 0; // fraction of a particle carried to the next step
};

struct EmitterState {
    std::shared_ptr<const EmitterDef> def;
    float x = 0, y = 0;
    float direction = 0;
    bool positionMode = false;
    bool directionMode = false;
    bool loop = false;
    bool interpolation = true;
    bool interrupted = false;
    double time = 0;      // milliseconds into the current run
    double unstepped = 0; // time not yet stepped with interpolation off
    ParticleRandom random;
    std::vector<LayerState> layers;
};

struct AtlasPlacement {
    int atlasId = 0;
    int frameStep = 1;
    int atlasWidth = 1, atlasHeight = 1;
    std::vector<std::vector<AtlasRect>> rects; // per layer, per kept frame (without the gap)
};

struct ParticleRuntime::OpenFileState {
    struct Cursor {
        size_t next = 0;
        unsigned filter = kListAll;
    };
    std::unique_ptr<FolderDef> top;
    FolderDef* current = nullptr;
    std::unordered_map<const FolderDef*, Cursor> cursors;
};

namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
constexpr int kMaxAtlasSide = 16384;

void ResetRun(EmitterState& e)
{
    for (LayerState& layer : e.layers) {
        layer.count = 0;
        layer.owed = 0;
    }
    e.time = 0;
    e.unstepped = 0;
    e.interrupted = false;
}

bool Emitting(const EmitterState& e)
{
    return !e.interrupted && (e.loop || e.time < e.def->duration);
}

int LiveCount(const EmitterState& e)
{
    int n = 0;
    for (const LayerState& layer : e.layers)
        n += layer.count;
    return n;
}

void Move(Particle& p, const LayerDef& def, float ms)
{
    float t = ms * 0.001f;
    p.x += p.vx * t + 0.5f * def.gravityX * t * t;
    p.y += p.vy * t + 0.5f * def.gravityY * t * t;
    p.vx += def.gravityX * t;
    p.vy += def.gravityY * t;
    p.rotation += p.spin * t;
}

void Spawn(EmitterState& e, LayerState& state, const LayerDef& def, float age)
{
    ParticleRandom& r = e.random;
    Particle p;
    p.life = std::max(1.0f, def.life + def.lifeVar * r.Signed());
    float angle = (e.direction + def.angle + def.spread * 0.5f * r.Signed()) * kDegrees;
    float speed = def.speed + def.speedVar * r.Signed();
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;
    p.scale = 1.0f + def.sizeVar * r.Signed();
    p.rotation = def.rotation + def.rotationVar * r.Signed();
    p.spin = def.spin + def.spinVar * r.Signed();
    int frames = int(def.frames.size());
    p.frame = frames > 1 ? std::min(frames - 1, int(r.Unit() * float(frames))) : 0;
    if (age >= p.life)
        return;
    p.x = e.x;
    p.y = e.y;
    p.age = age;
    Move(p, def, age);
    state.particles[size_t(state.count++)] = p;
}

void Advance(EmitterState& e, double dt)
{
    if (!(dt > 0))
        return;
    const EmitterDef& def = *e.def;
    double emitting = 0;
    if (!e.interrupted) {
        if (e.loop) {
            emitting = dt;
            e.time = std::fmod(e.time + dt, def.duration);
        } else if (e.time < def.duration) {
            emitting = std::min(dt, def.duration - e.time);
            e.time += emitting;
        }
    }
    double after = dt - emitting; // the part of the step after emission ended
    float step = float(dt);

    for (size_t i = 0; i < e.layers.size(); ++i) {
        LayerState& state = e.layers[i];
        const LayerDef& layer = def.layers[i];

        // Age and move the living, keeping their order (oldest first).
        int kept = 0;
        for (int k = 0; k < state.count; ++k) {
            Particle p = state.particles[size_t(k)];
            p.age += step;
            if (p.age >= p.life)
                continue;
            Move(p, layer, step);
            state.particles[size_t(kept++)] = p;
        }
        state.count = kept;

        if (!(emitting > 0) || !(layer.rate > 0))
            continue;
        state.owed += layer.rate * emitting / 1000.0;
        double n = std::floor(state.owed);
        state.owed -= n;
        if (!(n >= 1))
            continue;
        // Births spread evenly over the emitting part of the step; the k-th
        // of n (oldest first) is this old at the end of the step. Only those
        // young enough to be alive are made.
        double longest = double(layer.life) + double(layer.lifeVar);
        if (after >= longest)
            continue;
        double first = std::max(0.0, std::floor(n - 0.5 - (longest - after) * n / emitting));
        for (double k = first; k < n && state.count < layer.capacity; k += 1.0) {
            double age = after + emitting * (n - k - 0.5) / n;
            Spawn(e, state, layer, float(age));
        }
    }
}

float KeyedValue(const std::vector<AlphaKey>& keys, float f)
{
    if (keys.empty())
        return 1.0f;
    if (f <= keys.front().at)
        return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (f < keys[i].at) {
            const AlphaKey& a = keys[i - 1];
            const AlphaKey& b = keys[i];
            float t = (f - a.at) / (b.at - a.at);
            return a.value + (b.value - a.value) * t;
        }
    }
    return keys.back().value;
}

ColourKey KeyedColour(const std::vector<ColourKey>& keys, float f)
{
    if (keys.empty())
        return ColourKey{};
    if (f <= keys.front().at)
        return keys.front();
    for (size_t i = 1; i < keys.size(); ++i) {
        if (f < keys[i].at) {
            const ColourKey& a = keys[i - 1];
            const ColourKey& b = keys[i];
            float t = (f - a.at) / (b.at - a.at);
            return ColourKey{f, a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
        }
    }
    return keys.back();
}

uint32_t ToByte(float v)
{
    float c = std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f;
    return uint32_t(c);
}

} // namespace

// ---------------------------------------------------------------------------

ParticleRuntime::ParticleRuntime(uint32_t seed) : seeds_(seed), seed_(seed) {}

ParticleRuntime::~ParticleRuntime() = default;

void ParticleRuntime::Seed(uint32_t seed)
{
    seeds_.Seed(seed);
    seed_ = seed;
}

void ParticleRuntime::SetAtlasStartScale(float scale)
{
    if (scale > 0.0f && scale <= 4.0f)
        startScale_ = scale;
}

bool ParticleRuntime::Fail(std::string message)
{
    error_ = std::move(message);
    return false;
}

// ---- Files ----

FileHandle ParticleRuntime::OpenFile(const void* data, size_t size)
{
    std::string error;
    std::unique_ptr<FolderDef> top = ReadParticleFile(data, size, error);
    if (!top) {
        Fail(error);
        return 0;
    }
    auto state = std::make_unique<OpenFileState>();
    state->current = top.get();
    state->top = std::move(top);
    FileHandle handle = nextFile_++;
    files_[handle] = std::move(state);
    return handle;
}

void ParticleRuntime::CloseFile(FileHandle file)
{
    files_.erase(file);
}

bool ParticleRuntime::SetFolder(FileHandle file, std::string_view path)
{
    auto it = files_.find(file);
    if (it == files_.end())
        return Fail("unknown file");
    OpenFileState& f = *it->second;
    FolderDef* folder = f.current;
    if (path.empty() || path.front() == '/')
        folder = f.top.get();
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!folder->parent)
                return Fail("no folder above the top");
            folder = folder->parent;
            continue;
        }
        FolderDef* next = nullptr;
        for (FolderDef::Entry& entry : folder->entries) {
            if (!entry.isEmitter && entry.name == part) {
                next = entry.folder.get();
                break;
            }
        }
        if (!next)
            return Fail("no folder \"" + std::string(part) + "\"");
        folder = next;
    }
    f.current = folder;
    return true;
}

bool ParticleRuntime::FindFirst(FileHandle file, FolderEntry& entry, unsigned filter)
{
    auto it = files_.find(file);
    if (it == files_.end())
        return false;
    OpenFileState& f = *it->second;
    f.cursors[f.current] = OpenFileState::Cursor{0, filter};
    return FindNext(file, entry);
}

bool ParticleRuntime::FindNext(FileHandle file, FolderEntry& entry)
{
    auto it = files_.find(file);
    if (it == files_.end())
        return false;
    OpenFileState& f = *it->second;
    auto c = f.cursors.find(f.current);
    if (c == f.cursors.end())
        return false;
    OpenFileState::Cursor& cursor = c->second;
    const std::vector<FolderDef::Entry>& entries = f.current->entries;
    while (cursor.next < entries.size()) {
        const FolderDef::Entry& e = entries[cursor.next++];
        unsigned kind = e.isEmitter ? kListEmitters : kListFolders;
        if (cursor.filter & kind) {
            entry.isEmitter = e.isEmitter;
            entry.name = e.name;
            return true;
        }
    }
    return false;
}

EmitterHandle ParticleRuntime::LoadEmitter(FileHandle file, std::string_view name)
{
    auto it = files_.find(file);
    if (it == files_.end()) {
        Fail("unknown file");
        return 0;
    }
    for (const FolderDef::Entry& entry : it->second->current->entries) {
        if (!entry.isEmitter || entry.name != name)
            continue;
        if (!entry.emitter) {
            Fail("emitter \"" + entry.name + "\": " + entry.error);
            return 0;
        }
        auto state = std::make_unique<EmitterState>();
        const EmitterDef& def = *entry.emitter;
        state->def = entry.emitter;
        state->positionMode = def.positionMode;
        state->directionMode = def.directionMode;
        state->loop = def.loop;
        state->interpolation = def.interpolation;
        state->layers.resize(def.layers.size());
        for (size_t i = 0; i < def.layers.size(); ++i)
            state->layers[i].particles.resize(size_t(def.layers[i].capacity));
        return Register(std::move(state));
    }
    Fail("no emitter \"" + std::string(name) + "\" in this folder");
    return 0;
}

int ParticleRuntime::StaticAtlasCount(FileHandle) const
{
    return 0;
}

// ---- Emitters ----

EmitterState* ParticleRuntime::Find(EmitterHandle emitter)
{
    auto it = emitters_.find(emitter);
    return it == emitters_.end() ? nullptr : it->second.get();
}

const EmitterState* ParticleRuntime::Find(EmitterHandle emitter) const
{
    auto it = emitters_.find(emitter);
    return it == emitters_.end() ? nullptr : it->second.get();
}

EmitterHandle ParticleRuntime::Register(std::unique_ptr<EmitterState> state)
{
    state->random.Seed((uint64_t(seeds_.Next()) << 32) | seeds_.Next());
    DefUse& use = uses_[state->def.get()];
    if (!use.def)
        use.def = state->def;
    ++use.emitters;
    while (nextEmitter_ <= 0 || emitters_.count(nextEmitter_))
        nextEmitter_ = nextEmitter_ <= 0 ? 1 : nextEmitter_ + 1;
    EmitterHandle handle = nextEmitter_++;
    emitters_[handle] = std::move(state);
    return handle;
}

EmitterHandle ParticleRuntime::Duplicate(EmitterHandle emitter)
{
    const EmitterState* source = Find(emitter);
    if (!source) {
        Fail("unknown emitter");
        return 0;
    }
    return Register(std::make_unique<EmitterState>(*source));
}

void ParticleRuntime::SeedEmitter(EmitterHandle emitter, uint64_t key)
{
    EmitterState* e = Find(emitter);
    if (!e)
        return;
    // Two rounds of a 64-bit finaliser, so that keys differing in one bit
    // (consecutive numbers) give unrelated streams.
    auto mix = [](uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    };
    e->random.Seed(mix(mix(key) + 0x9e3779b97f4a7c15ULL * (uint64_t(seed_) + 1)));
}

void ParticleRuntime::Unload(EmitterHandle emitter)
{
    auto it = emitters_.find(emitter);
    if (it == emitters_.end())
        return;
    const EmitterDef* def = it->second->def.get();
    emitters_.erase(it);
    Release(def);
}

bool ParticleRuntime::Exists(EmitterHandle emitter) const
{
    return Find(emitter) != nullptr;
}

void ParticleRuntime::SetInterpolation(EmitterHandle emitter, bool on)
{
    if (EmitterState* e = Find(emitter))
        e->interpolation = on;
}

bool ParticleRuntime::IsInterpolation(EmitterHandle emitter) const
{
    const EmitterState* e = Find(emitter);
    return e && e->interpolation;
}

double ParticleRuntime::UpdateStep(EmitterHandle emitter) const
{
    const EmitterState* e = Find(emitter);
    return e ? e->def->step : 0.0;
}

void ParticleRuntime::SetLoop(EmitterHandle emitter, bool on)
{
    if (EmitterState* e = Find(emitter))
        e->loop = on;
}

bool ParticleRuntime::IsLoop(EmitterHandle emitter) const
{
    const EmitterState* e = Find(emitter);
    return e && e->loop;
}

void ParticleRuntime::SetPositionMode(EmitterHandle emitter, bool on)
{
    if (EmitterState* e = Find(emitter))
        e->positionMode = on;
}

void ParticleRuntime::SetDirectionMode(EmitterHandle emitter, bool on)
{
    if (EmitterState* e = Find(emitter))
        e->directionMode = on;
}

void ParticleRuntime::SetPosition(EmitterHandle emitter, float x, float y)
{
    EmitterState* e = Find(emitter);
    if (!e || !std::isfinite(x) || !std::isfinite(y))
        return;
    if (e->positionMode) {
        float dx = x - e->x;
        float dy = y - e->y;
        for (LayerState& layer : e->layers) {
            for (int k = 0; k < layer.count; ++k) {
                layer.particles[size_t(k)].x += dx;
                layer.particles[size_t(k)].y += dy;
            }
        }
    }
    e->x = x;
    e->y = y;
}

bool ParticleRuntime::GetPosition(EmitterHandle emitter, float& x, float& y) const
{
    const EmitterState* e = Find(emitter);
    if (!e)
        return false;
    x = e->x;
    y = e->y;
    return true;
}

void ParticleRuntime::SetDirection(EmitterHandle emitter, float degrees)
{
    EmitterState* e = Find(emitter);
    if (!e || !std::isfinite(degrees))
        return;
    if (e->directionMode) {
        float turn = degrees - e->direction;
        float c = std::cos(turn * kDegrees);
        float s = std::sin(turn * kDegrees);
        for (LayerState& layer : e->layers) {
            for (int k = 0; k < layer.count; ++k) {
                Particle& p = layer.particles[size_t(k)];
                float rx = p.x - e->x;
                float ry = p.y - e->y;
                p.x = e->x + rx * c - ry * s;
                p.y = e->y + rx * s + ry * c;
                float vx = p.vx;
                p.vx = vx * c - p.vy * s;
                p.vy = vx * s + p.vy * c;
                p.rotation += turn;
            }
        }
    }
    e->direction = degrees;
}

float ParticleRuntime::GetDirection(EmitterHandle emitter) const
{
    const EmitterState* e = Find(emitter);
    return e ? e->direction : 0.0f;
}

void ParticleRuntime::SetInterrupt(EmitterHandle emitter, bool on)
{
    if (EmitterState* e = Find(emitter))
        e->interrupted = on;
}

bool ParticleRuntime::IsInterrupted(EmitterHandle emitter) const
{
    const EmitterState* e = Find(emitter);
    return e && e->interrupted;
}

void ParticleRuntime::Stop(EmitterHandle emitter)
{
    if (EmitterState* e = Find(emitter))
        ResetRun(*e);
}

void ParticleRuntime::Restart(EmitterHandle emitter)
{
    if (EmitterState* e = Find(emitter))
        ResetRun(*e);
}

bool ParticleRuntime::Update(EmitterHandle emitter, double milliseconds)
{
    EmitterState* e = Find(emitter);
    if (!e)
        return false;
    double dt = milliseconds > 0 && std::isfinite(milliseconds) ? milliseconds : 0.0;
    if (!e->interpolation) {
        double step = e->def->step;
        e->unstepped += dt;
        double steps = std::floor(e->unstepped / step);
        e->unstepped -= steps * step;
        dt = steps * step;
    }
    Advance(*e, dt);
    return Emitting(*e) || LiveCount(*e) > 0;
}

int ParticleRuntime::ParticleCount(EmitterHandle emitter) const
{
    const EmitterState* e = Find(emitter);
    return e ? LiveCount(*e) : 0;
}

// ---- Atlases ----

bool ParticleRuntime::TryPack(std::vector<Rect>& free, std::vector<Rect>& items)
{
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items[a].h > items[b].h; });
    for (size_t i : order) {
        Rect& item = items[i];
        int best = -1;
        long long bestWaste = 0;
        for (size_t f = 0; f < free.size(); ++f) {
            const Rect& r = free[f];
            if (r.w < item.w || r.h < item.h)
                continue;
            long long waste = (long long)r.w * r.h - (long long)item.w * item.h;
            if (best < 0 || waste < bestWaste) {
                best = int(f);
                bestWaste = waste;
            }
        }
        if (best < 0)
            return false;
        Rect r = free[size_t(best)];
        free.erase(free.begin() + best);
        item.x = r.x;
        item.y = r.y;
        Rect right, top;
        if (r.w - item.w > r.h - item.h) {
            right = Rect{r.x + item.w, r.y, r.w - item.w, r.h};
            top = Rect{r.x, r.y + item.h, item.w, r.h - item.h};
        } else {
            right = Rect{r.x + item.w, r.y, r.w - item.w, item.h};
            top = Rect{r.x, r.y + item.h, r.w, r.h - item.h};
        }
        if (right.w > 0 && right.h > 0)
            free.push_back(right);
        if (top.w > 0 && top.h > 0)
            free.push_back(top);
    }
    return true;
}

void ParticleRuntime::FreeRect(std::vector<Rect>& free, Rect r)
{
    free.push_back(r);
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t a = 0; a < free.size() && !merged; ++a) {
            for (size_t b = 0; b < free.size() && !merged; ++b) {
                if (a == b)
                    continue;
                Rect& p = free[a];
                const Rect& q = free[b];
                if (p.y == q.y && p.h == q.h && p.x + p.w == q.x) {
                    p.w += q.w;
                    merged = true;
                } else if (p.x == q.x && p.w == q.w && p.y + p.h == q.y) {
                    p.h += q.h;
                    merged = true;
                }
                if (merged)
                    free.erase(free.begin() + long(b));
            }
        }
    }
}

bool ParticleRuntime::Place(DefUse& use, int width, int height, int frameStep, float scaleStep)
{
    const EmitterDef& def = *use.def;
    struct Item {
        int layer, frame;
    };
    std::vector<Item> items;
    for (size_t l = 0; l < def.layers.size(); ++l)
        for (size_t k = 0; k < def.layers[l].frames.size(); k += size_t(frameStep))
            items.push_back(Item{int(l), int(k)});

    float step = std::max(scaleStep, 0.01f);
    for (float scale = startScale_; scale > 0.0f; scale -= step) {
        // Each frame takes its scaled size plus a one-texel gap to its right
        // and above it, so filtering never reaches a neighbour.
        std::vector<Rect> sizes;
        bool fits = true;
        for (const Item& item : items) {
            const FrameDef& frame = def.layers[size_t(item.layer)].frames[size_t(item.frame)];
            int w = std::max(1, int(std::lround(frame.width * scale)));
            int h = std::max(1, int(std::lround(frame.height * scale)));
            fits = fits && w <= width && h <= height;
            sizes.push_back(Rect{0, 0, w + 1, h + 1});
        }
        if (!fits)
            continue;

        Atlas* target = nullptr;
        std::vector<Rect> free;
        for (Atlas& atlas : atlases_) {
            free = atlas.free;
            std::vector<Rect> trial = sizes;
            if (TryPack(free, trial)) {
                target = &atlas;
                sizes = std::move(trial);
                break;
            }
        }
        bool created = false;
        if (!target) {
            free.assign(1, Rect{0, 0, width + 1, height + 1});
            if (!TryPack(free, sizes))
                continue;
            Atlas atlas;
            atlas.id = nextAtlas_++;
            atlas.width = width;
            atlas.height = height;
            atlases_.push_back(std::move(atlas));
            target = &atlases_.back();
            created = true;
        }
        target->free = std::move(free);
        target->used += int(items.size());

        auto placement = std::make_unique<AtlasPlacement>();
        placement->atlasId = target->id;
        placement->frameStep = frameStep;
        placement->atlasWidth = target->width;
        placement->atlasHeight = target->height;
        placement->rects.resize(def.layers.size());
        if (created)
            pending_.push_back(PendingChange{AtlasChangeKind::Create, target->id,
                                             Rect{0, 0, target->width, target->height}, nullptr});
        for (size_t i = 0; i < items.size(); ++i) {
            Rect r{sizes[i].x, sizes[i].y, sizes[i].w - 1, sizes[i].h - 1};
            placement->rects[size_t(items[i].layer)].push_back(r);
            pending_.push_back(PendingChange{AtlasChangeKind::LoadFrame, target->id, r, use.def,
                                             items[i].layer, items[i].frame});
        }
        use.placement = std::move(placement);
        return true;
    }
    return Fail("emitter \"" + def.name + "\" does not fit into an atlas");
}

void ParticleRuntime::Release(const EmitterDef* def)
{
    auto it = uses_.find(def);
    if (it == uses_.end() || --it->second.emitters > 0)
        return;
    DefUse& use = it->second;
    if (use.placement && !reclaim_)
        return; // the space stays taken; loading the same description again reuses it
    if (use.placement) {
        auto atlas = std::find_if(atlases_.begin(), atlases_.end(),
                                  [&](const Atlas& a) { return a.id == use.placement->atlasId; });
        if (atlas != atlases_.end()) {
            int rects = 0;
            for (const auto& layer : use.placement->rects)
                rects += int(layer.size());
            atlas->used -= rects;
            if (atlas->used <= 0) {
                pending_.push_back(PendingChange{AtlasChangeKind::Delete, atlas->id, Rect{}, nullptr});
                atlases_.erase(atlas);
            } else {
                for (const auto& layer : use.placement->rects) {
                    for (const Rect& r : layer) {
                        pending_.push_back(PendingChange{AtlasChangeKind::ClearArea, atlas->id, r, nullptr});
                        FreeRect(atlas->free, Rect{r.x, r.y, r.w + 1, r.h + 1});
                    }
                }
            }
        }
    }
    uses_.erase(it);
}

void ParticleRuntime::PlanAtlases(int width, int height, std::span<const EmitterHandle> emitters,
                                  int frameStep, float scaleStep)
{
    if (width < 1 || height < 1 || width > kMaxAtlasSide || height > kMaxAtlasSide) {
        Fail("atlas size out of range");
        return;
    }
    frameStep = std::max(1, frameStep);
    for (EmitterHandle handle : emitters) {
        EmitterState* e = Find(handle);
        if (!e)
            continue;
        DefUse& use = uses_[e->def.get()];
        if (!use.placement)
            Place(use, width, height, frameStep, scaleStep);
    }
}

int ParticleRuntime::DeliveredIndex(int atlasId) const
{
    for (size_t i = 0; i < delivered_.size(); ++i)
        if (delivered_[i] == atlasId)
            return int(i);
    return -1;
}

bool ParticleRuntime::NextAtlasChange(AtlasChange& change)
{
    handedOut_.reset();
    if (pending_.empty())
        return false;
    PendingChange next = std::move(pending_.front());
    pending_.pop_front();
    change = AtlasChange{};
    change.kind = next.kind;
    change.x = next.rect.x;
    change.y = next.rect.y;
    change.width = next.rect.w;
    change.height = next.rect.h;
    switch (next.kind) {
    case AtlasChangeKind::Create:
        delivered_.push_back(next.atlasId);
        change.atlas = int(delivered_.size()) - 1;
        break;
    case AtlasChangeKind::Delete:
        change.atlas = DeliveredIndex(next.atlasId);
        if (change.atlas >= 0)
            delivered_.erase(delivered_.begin() + change.atlas);
        break;
    case AtlasChangeKind::LoadFrame: {
        change.atlas = DeliveredIndex(next.atlasId);
        const std::vector<unsigned char>& bytes =
            next.def->layers[size_t(next.layer)].frames[size_t(next.frame)].bytes;
        change.data = bytes.data();
        change.size = bytes.size();
        handedOut_ = std::move(next.def);
        break;
    }
    case AtlasChangeKind::ClearArea:
        change.atlas = DeliveredIndex(next.atlasId);
        break;
    }
    return true;
}

// ---- Drawing ----

bool ParticleRuntime::FirstList(EmitterHandle emitter, ParticleList& list)
{
    list = ParticleList{};
    const EmitterState* e = Find(emitter);
    if (!e)
        return false;
    auto use = uses_.find(e->def.get());
    if (use == uses_.end() || !use->second.placement)
        return false;
    int atlas = DeliveredIndex(use->second.placement->atlasId);
    if (atlas < 0)
        return false;
    list.emitter_ = e;
    list.placement_ = use->second.placement.get();
    list.atlas = atlas;
    list.layer_ = -1;
    return NextList(list);
}

bool ParticleRuntime::NextList(ParticleList& list)
{
    list.count = 0;
    list.next_ = 0;
    const EmitterState* e = list.emitter_;
    if (!e)
        return false;
    for (int l = list.layer_ + 1; l < int(e->layers.size()); ++l) {
        if (e->layers[size_t(l)].count > 0) {
            list.layer_ = l;
            list.count = e->layers[size_t(l)].count;
            list.additive = e->def->layers[size_t(l)].additive;
            return true;
        }
    }
    list.layer_ = int(e->layers.size());
    return false;
}

bool ParticleRuntime::NextQuad(ParticleList& list, ParticleQuad& quad)
{
    const EmitterState* e = list.emitter_;
    if (!e || list.layer_ < 0 || list.layer_ >= int(e->layers.size()) || list.next_ >= list.count)
        return false;
    const LayerState& state = e->layers[size_t(list.layer_)];
    if (list.next_ >= state.count)
        return false;
    const LayerDef& def = e->def->layers[size_t(list.layer_)];
    const AtlasPlacement& placement = *list.placement_;
    const Particle& p = state.particles[size_t(list.next_++)];

    float f = std::clamp(p.age / p.life, 0.0f, 1.0f);
    float size = (def.size + (def.sizeEnd - def.size) * f) * p.scale;

    int frames = int(def.frames.size());
    int frame = p.frame;
    if (def.frameFps > 0 && frames > 1)
        frame = int((long long)(p.frame + (long long)(p.age * def.frameFps / 1000.0f)) % frames);
    const FrameDef& fd = def.frames[size_t(frame)];
    const std::vector<AtlasRect>& rects = placement.rects[size_t(list.layer_)];
    const AtlasRect& r = rects[std::min(size_t(frame / placement.frameStep), rects.size() - 1)];

    float longest = float(std::max(fd.width, fd.height));
    float hw = size * 0.5f * float(fd.width) / longest;
    float hh = size * 0.5f * float(fd.height) / longest;
    float u0 = float(r.x) / float(placement.atlasWidth);
    float u1 = float(r.x + r.w) / float(placement.atlasWidth);
    float vBottom = float(r.y) / float(placement.atlasHeight);
    float vTop = float(r.y + r.h) / float(placement.atlasHeight);

    float c = std::cos(p.rotation * kDegrees);
    float s = std::sin(p.rotation * kDegrees);
    auto corner = [&](int at, float lx, float ly) {
        quad.f[at] = p.x + lx * c - ly * s;
        quad.f[at + 1] = p.y + lx * s + ly * c;
    };
    corner(12, -hw, -hh); // top left
    corner(8, -hw, hh);   // bottom left
    corner(4, hw, hh);    // bottom right
    corner(0, hw, -hh);   // top right
    quad.f[2] = u0;
    quad.f[3] = vTop;
    quad.f[6] = u0;
    quad.f[7] = vBottom;
    quad.f[10] = u1;
    quad.f[11] = vBottom;
    quad.f[14] = u1;
    quad.f[15] = vTop;

    ColourKey colour = KeyedColour(def.colours, f);
    float alpha = KeyedValue(def.alphas, f);
    quad.colour = (ToByte(alpha) << 24) | (ToByte(colour.r) << 16) | (ToByte(colour.g) << 8) | ToByte(colour.b);
    return true;
}

} // namespace particles
