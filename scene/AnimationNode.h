#pragma once

#include "engine/Animation.h"
#include "scene/Node.h"

#include <string>

// A node playing one sequence of an animation file: the "animnode" element
// of a map. The animation is embedded in the node and loaded through the
// engine's animation manager; its frames keep per-pixel hit masks when the
// node has a hit mask. Built stopped: Start plays the sequence, Stop halts
// it and rewinds it to its first step.
//
// Own attribute: "sequence" (leading integer, required): the index of the
// sequence to play. One that the file does not have is refused with a
// warning and sequence 0 plays instead.
class AnimationNode : public Node {
public:
    AnimationNode(const tinyxml2::XMLElement& element, NodeZone* zone);
    ~AnimationNode() override;

    // A new node showing its own copy of the animation (same file and
    // sequence), one z step up, stopped.
    Node* Clone(const std::string& newName) override;
    // The surface of the current frame of the current sequence.
    ENG_Surface* GetSurface() override;
    // The rectangle of the first frame, then its hit mask.
    bool HitTest(float px, float py) override;
    void Start() override;
    void Stop() override;

    ENG_Animation animation;
    // The sequence that plays.
    int sequence = 0;

protected:
    AnimationNode(const AnimationNode& source);

private:
    // Loads the file, shows the animation and selects the sequence.
    void LoadAnimation();
    void FreeAnimation();
};
