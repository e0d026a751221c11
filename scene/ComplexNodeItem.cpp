/*
 * Splits a zone node's position into a base and the zone's offset: RecordBase takes the base,
 * Place writes the sum to the node, and IsMoved spots moves made in between.
 */
#include "scene/ComplexNodeItem.h"

#include "scene/MapAttributes.h"
#include "scene/Node.h"

void ComplexNodeItem::RecordBase()
{
    if (!node)
        return;
    baseX = TruncateToInt(node->GetPosX());
    baseY = TruncateToInt(node->GetPosY());
    z = node->GetZ();
    placedX = referenceX = homeX = translatedX = baseX;
    placedY = referenceY = homeY = translatedY = baseY;
}

void ComplexNodeItem::Place(int offsetX, int offsetY)
{
    if (!node)
        return;
    // Sums saturate: positions from data may be anything.
    if (IsMoved()) {
        // With base 10 and placed 110, a node found at 115 gives base 15, so offset 200 puts it at
        // 215.
        baseX = TruncateToInt(double(baseX) + TruncateToInt(double(node->GetPosX()) - placedX));
        baseY = TruncateToInt(double(baseY) + TruncateToInt(double(node->GetPosY()) - placedY));
    }
    placedX = TruncateToInt(double(baseX) + offsetX);
    placedY = TruncateToInt(double(baseY) + offsetY);
    node->SetPosition(float(placedX), float(placedY), z);
}

bool ComplexNodeItem::IsMoved() const
{
    return node && (node->GetPosX() != float(placedX) || node->GetPosY() != float(placedY));
}
