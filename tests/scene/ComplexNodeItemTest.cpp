// A zoom zone's node item: its base, placements and moves made by others.
#include "scene/ComplexNodeItem.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

namespace {

TEST(ComplexNodeItem, PlacementKeepsMovesMadeSinceTheLastOne)
{
    Node node("clock");
    node.SetPosition(20.7f, 30.2f, 4);
    ComplexNodeItem item(&node);
    item.RecordBase();
    EXPECT_EQ(item.baseX, 20);
    EXPECT_EQ(item.baseY, 30);
    EXPECT_EQ(item.z, 4);
    EXPECT_EQ(item.homeX, 20);
    // Recording rounds the position down, so the node counts as moved until
    // the zone places it.
    EXPECT_TRUE(item.IsMoved());

    item.Place(100, 50);
    EXPECT_FLOAT_EQ(node.GetPosX(), 120.0f);
    EXPECT_FLOAT_EQ(node.GetPosY(), 80.0f);
    EXPECT_EQ(node.GetZ(), 4);
    EXPECT_FALSE(item.IsMoved());

    // A script moves the node by (10, 0); the next placement keeps it.
    node.SetPosition(130.0f, 80.0f);
    EXPECT_TRUE(item.IsMoved());
    item.Place(100, 50);
    EXPECT_FLOAT_EQ(node.GetPosX(), 130.0f);
    EXPECT_FLOAT_EQ(node.GetPosY(), 80.0f);
    EXPECT_EQ(item.baseX, 30);
    item.Place(0, 0);
    EXPECT_FLOAT_EQ(node.GetPosX(), 30.0f);
}

} // namespace
