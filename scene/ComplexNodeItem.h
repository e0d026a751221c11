#pragma once

class Node;

// One node of a zoom zone: where it sits in the zone's own coordinates
// (its base), where the zone last put it on the screen, and the visibility
// to give it when the zone opens. The node belongs to the map that holds
// the zone.
class ComplexNodeItem {
public:
    explicit ComplexNodeItem(Node* wrapped) : node(wrapped) {}

    // The node's present position (truncated) and z become the base; the
    // placed position and the other pairs start there.
    void RecordBase();
    // Puts the node at base + offset. A move made by something else since
    // the last placement (a script, a timed command) is kept: it is added to
    // the base first.
    void Place(int offsetX, int offsetY);
    // The node is no longer where the zone last put it.
    bool IsMoved() const;

    int baseX = 0;
    int baseY = 0;
    int z = 0;
    int placedX = 0;
    int placedY = 0;
    // The base at the last refresh, the home position and the last value
    // translated; all start at the base.
    int referenceX = 0;
    int referenceY = 0;
    int homeX = 0;
    int homeY = 0;
    int translatedX = 0;
    int translatedY = 0;
    bool deferredVisible = false;
    Node* node = nullptr;
};
