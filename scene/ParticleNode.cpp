#include "scene/ParticleNode.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/MP_Manager.h"
#include "engine/Surface.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

#include <filesystem>

ParticleNode::ParticleNode(const tinyxml2::XMLElement& element, NodeZone* zone) : Node(element, zone)
{
    NodeAttributeReader reader(element);
    reader.SetNodeName(name);
    loop = VarDB::Instance()->GetInt("ParticlesDefaultLoop", 1) != 0;
    reader.ReadFlag("loop", loop);

    // The board's manager holds the emitters; without one (a map loaded
    // outside a board) the node has none, as when the file cannot be read.
    bool loaded = false;
    if (MP_Manager* manager = MP_Manager::Peek(); manager && !file.empty()) {
        manager->SetLoadListener(&particle);
        loaded = manager->LoadFile(file);
        manager->SetLoadListener(nullptr);
    }
    if (loaded) {
        particle.Stop();
        // Stopped, nothing runs the emitters until the node starts them:
        // their streams start here, from the node's name and file (its
        // name alone: the folder the game was installed in makes no
        // difference).
        particle.SetStreamName(name + "|" + std::filesystem::path(file).filename().string());
    } else {
        LogWarning("Game: Load map error: Error loading particles: " + file);
        particle.Clear();
    }

    entity.Init();
    entity.particle = &particle;
    entity.type = ENG_ALPHA;
    hotSpotX = 0.0f;
    hotSpotY = 0.0f;
    ApplyAttributes();
}

ParticleNode::ParticleNode(const ParticleNode& source) : Node(source), loop(source.loop)
{
    file = source.file;
    name = source.name;
    source.particle.CopyTo(particle);
    entity.Init();
    entity.particle = &particle;
    entity.type = ENG_ALPHA;
    entity.SetHotSpot(0.0f, 0.0f);
    ParticleNode& from = const_cast<ParticleNode&>(source);
    entity.SetPosition(from.GetPosX(), from.GetPosY(), from.GetZ());
    entity.SetBoundingRectangle("editor", 0, 0, ENG_PARTICLE_HOTSPOT_SIZE, ENG_PARTICLE_HOTSPOT_SIZE);
}

ParticleNode::~ParticleNode()
{
    Unregister();
    entity.particle = nullptr;
    particle.Clear();
}

Node* ParticleNode::Clone(const std::string& newName)
{
    ParticleNode* copy = new ParticleNode(*this);
    copy->name = newName;
    return copy;
}

void ParticleNode::SetEnabled(bool on)
{
    entity.show = on ? 1 : 0;
    enabled = on;
    if (!registered)
        return;
    if (on && visible && loop)
        particle.Start();
    else
        particle.Stop();
}

void ParticleNode::Start()
{
    particle.SetLoop(loop);
    particle.Start();
}

void ParticleNode::Stop() { particle.Stop(); }

void ParticleNode::SetRandomPlacement(const ENG_Surface* mask, int x1, int y1, int x2, int y2, int interval)
{
    particle.SetRandomPlacement(mask, x1, y1, x2, y2, interval);
}
