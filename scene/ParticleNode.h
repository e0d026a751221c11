#pragma once

#include "engine/Particle.h"
#include "scene/Node.h"

#include <string>

// A node showing the emitters of one particle file: the "partnode" element
// of a map (and of the service particles file). The emitters are loaded
// stopped; Start sets their loop mode and runs them, Stop stops them at
// once. The node's hot spot is always 0, 0: the emitters sit at the node's
// position.
//
// Own attribute: "loop" (leading integer, non-zero loops); without it the
// setting "ParticlesDefaultLoop" (default 1) decides.
//
// The particles' random streams are named after the node's name and file
// (copies: after the source and the number of copies it made), so a node
// shows the same particles whichever thread loads it and when.
class ParticleNode : public Node {
public:
    ParticleNode(const tinyxml2::XMLElement& element, NodeZone* zone);
    ~ParticleNode() override;

    // A new node with copies of the emitters, at the source's place and z,
    // with an "editor" area of 30 x 30.
    Node* Clone(const std::string& newName) override;
    // The entity shows exactly when on; a registered node runs its emitters
    // when on, visible and looping, and stops them otherwise.
    void SetEnabled(bool on) override;
    void Start() override;
    void Stop() override;

    // Random placement of the emitters inside the rectangle, on the opaque
    // pixels of the mask (null: off).
    void SetRandomPlacement(const ENG_Surface* mask, int x1, int y1, int x2, int y2, int interval);

    ENG_Particle particle;
    bool loop = true;

protected:
    ParticleNode(const ParticleNode& source);
};
