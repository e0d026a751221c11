/*
 * Builds a map node around an animation embedded in it. Both constructors settle the file and the
 * sequence first, then run LoadAnimation, which fills the animation through the engine's manager,
 * gives its address to the entity and selects the sequence. Because the entity points into the
 * node, the destructor detaches it before the frames go back to the manager.
 */
#include "scene/AnimationNode.h"

#include "app/SystemDebug.h"
#include "engine/AnimationManager.h"
#include "engine/EngineLib.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

AnimationNode::AnimationNode(const tinyxml2::XMLElement& element, NodeZone* zone) : Node(element, zone)
{
    NodeAttributeReader reader(element);
    reader.SetNodeName(name);
    reader.ReadLeadingInt("sequence", sequence, true);
    LoadAnimation();
    ApplyAttributes();
}

AnimationNode::AnimationNode(const AnimationNode& source) : Node(source), sequence(source.sequence)
{
    file = source.file;
    LoadAnimation();
    ApplyAttributes();
}

AnimationNode::~AnimationNode()
{
    // The entity leaves the drawing before the frames it shows are freed.
    Unregister();
    entity.animation = nullptr;
    FreeAnimation();
}

void AnimationNode::LoadAnimation()
{
    ENG_AnimationManager* manager = engine ? engine->animationManager.get() : nullptr;
    // A node without a file fails here too, with the manager's message.
    if (manager)
        manager->Add(&animation, file, hitMask);
    if (hitMask)
        animation.AddFrameBoundingRectangles("editor");
    entity.SetAnimation(&animation);
    // A file that did not load has no sequences: the manager has said why.
    if (!animation.sequences.empty() && !animation.HasSequence(sequence)) {
        LogWarning("Game: Load map error: Invalid sequence " + std::to_string(sequence) + " for node = " + name
            + ", sequence 0 is played");
        sequence = 0;
    }
    // Also reached without any sequences, where the check above stays silent: index 0 is then
    // selected with no second warning.
    if (!animation.HasSequence(sequence))
        sequence = 0;
    animation.SetSequence(sequence);
}

void AnimationNode::FreeAnimation()
{
    ENG_AnimationManager* manager = engine ? engine->animationManager.get() : nullptr;
    // An animation the manager does not list, for example when there was no engine at load time,
    // has nothing to give back.
    if (manager && manager->IsListed(&animation))
        manager->Delete(&animation);
}

Node* AnimationNode::Clone(const std::string& newName)
{
    AnimationNode* copy = new AnimationNode(*this);
    copy->name = newName;
    return copy;
}

ENG_Surface* AnimationNode::GetSurface()
{
    ENG_AnimationFrame* frame = animation.GetCurrentFrame();
    return frame ? frame->surface.get() : nullptr;
}

bool AnimationNode::HitTest(float px, float py)
{
    if (animation.frames.empty())
        return false;
    // Tests the first frame of the file, not the one being shown, so the clickable shape stays the
    // same while the sequence plays.
    const ENG_Surface* surface = animation.frames.front().surface.get();
    if (!surface)
        return false;
    return HitTestPicture(surface->Width(), surface->Height(), surface, true, px, py);
}

void AnimationNode::Start() { animation.playing = true; }

void AnimationNode::Stop() { animation.Stop(); }
