// Tabs: fading a group of nodes and controls, the owner's alpha, slides
// cross-fading, and stepping through no slides.
#include "menus/ViewerTabs.h"

#include "app/VarDB.h"
#include "engine/gui/GUIElement.h"
#include "scene/LMap.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// These tests drive tabs by hand: nodes go into the fixture's map, a tab built on that map picks
// up the ones carrying its name, and each Update call passes the elapsed seconds itself, so every
// expected alpha can be worked out on paper. A tab's own fade, its owner's alpha and, for a slide
// show, each slide's fade together decide what a node shows. The fade speed is shared by all tabs
// and can come from a setting, so both are cleared between tests.
class ViewerTabsTest : public ::testing::Test {
protected:
    void SetUp() override { Tab::ResetSharedValues(); }
    void TearDown() override
    {
        Tab::ResetSharedValues();
        VarDB::Instance()->Clear();
    }
    Node* Add(const std::string& name, int z = 0)
    {
        // The map takes the node over; the returned pointer is good only while the map lives. Both
        // z values are set alike so that the drawing order follows the given z.
        auto* node = new Node(name);
        node->z = z;
        node->entity.zOrder = z;
        map.AddNode(node);
        return node;
    }

    LMap map;
};

TEST_F(ViewerTabsTest, ATabFadesItsNodesAndControlsAtTheSharedSpeed)
{
    Node* first = Add("t_Pages_1");
    Node* second = Add("t_Pages_2");
    // Numbered nodes are collected from 1 up to the first missing number, so without a 3 the tab
    // stops at two nodes.
    Node* stray = Add("t_Pages_4"); // after a gap: not the tab's
    KTGUI::GUIElement control("Default", L" ", 0, 0, 10, 10, 0, 0);
    Tab tab(nullptr, &map, "Pages");
    tab.AddControl(&control);
    tab.Reset();
    tab.SetOwnerAlpha(255);
    ASSERT_EQ(tab.ownNodes.size(), 2u);
    EXPECT_FALSE(first->visible);
    EXPECT_EQ(control.show, 0);

    struct Step {
        float seconds;
        int alpha;
        bool active;
    };
    // 350 alpha units a second: in after 255/350 s, out again the same way.
    tab.FadeTo(255);
    // At 350 a second the steps add 175, 70 and 35: 175, 245, then 280, which is held at 255.
    for (const Step& step : { Step { 0.5f, 175, true }, Step { 0.2f, 245, true }, Step { 0.1f, 255, true } }) {
        tab.Update(step.seconds);
        EXPECT_EQ(first->entity.transparency, step.alpha) << step.seconds;
        EXPECT_EQ(second->visible, step.active);
        EXPECT_EQ(int(control.alpha), step.alpha);
        EXPECT_EQ(control.show, step.active ? 1 : 0);
    }
    EXPECT_TRUE(stray->visible) << "untouched";
    tab.FadeTo(0);
    tab.Update(0.5f);
    // 255 - 175 = 80; the next half second would pass below zero and stops at 0, which also hides
    // the nodes and the control.
    EXPECT_EQ(first->entity.transparency, 80);
    tab.Update(0.5f);
    EXPECT_EQ(first->entity.transparency, 0);
    EXPECT_FALSE(first->visible);
    EXPECT_FALSE(tab.IsActive());
    EXPECT_EQ(control.show, 0);

    // A target equal to the current value applies nothing.
    first->SetTransparency(99);
    // The fade already stands at its target 0, so the 99 written from outside survives the update.
    tab.Update(0.5f);
    EXPECT_EQ(first->entity.transparency, 99);
}

TEST_F(ViewerTabsTest, TheOwnersAlphaScalesTheTabAndASettingGivesTheSpeed)
{
    // Set before the first tab exists. At 510 a second, half a second covers the whole range of
    // 255.
    VarDB::Instance()->SetInt("TabEffectsAlphaSpeed", 510);
    Node* node = Add("t_Pages_1");
    KTGUI::GUIElement control("Default", L" ", 0, 0, 10, 10, 0, 0);
    Tab tab(nullptr, &map, "Pages");
    Tab empty(nullptr, &map, "Nothing");
    empty.AddControl(&control);
    EXPECT_EQ(Tab::AlphaSpeed(), 510.0f);

    tab.SetOwnerAlpha(0);
    tab.FadeTo(255);
    tab.Update(0.5f);
    EXPECT_EQ(node->entity.transparency, 0) << "a window at alpha 0 shows nothing of its tabs";
    tab.SetOwnerAlpha(128);
    // A new owner alpha reaches the nodes at once, with no Update between: 255 * 128 / 255 = 128.
    EXPECT_EQ(node->entity.transparency, 128);
    EXPECT_EQ(tab.appliedAlpha, 128);

    // A tab without nodes of its own still fades its controls.
    EXPECT_TRUE(empty.ownNodes.empty());
    empty.SetOwnerAlpha(255);
    empty.FadeTo(255);
    empty.Update(0.25f);
    // 510 * 0.25 = 127.5, cut down to 127 rather than rounded.
    EXPECT_EQ(int(control.alpha), 127);
    EXPECT_EQ(control.show, 1);
}

TEST_F(ViewerTabsTest, SlidesCrossFadeAndNoSlidesAreSafe)
{
    std::vector<Node*> thumbs = { Add("t_Show_Thumbnail1", 3), Add("t_Show_Thumbnail2", 1),
        Add("t_Show_Thumbnail3", 2) };
    SlideShowTab show(nullptr, &map, "Show");
    show.Reset();
    show.SetOwnerAlpha(255);
    show.FadeTo(255);
    show.Update(1.0f);
    ASSERT_EQ(show.slides.size(), 3u);
    // Slide 0 fades in with the tab; the others fade out.
    show.Update(1.0f);
    EXPECT_EQ(thumbs[0]->entity.transparency, 255);
    EXPECT_FALSE(thumbs[1]->visible);
    EXPECT_FALSE(thumbs[2]->visible);
    // Drawn in z order.
    ASSERT_EQ(show.renderList.size(), 3u);
    // The z values 3, 1, 2 give the order second, third, first thumbnail, whatever their slide
    // numbers.
    EXPECT_EQ(show.renderList[0].Get(), thumbs[1]);
    EXPECT_EQ(show.renderList[2].Get(), thumbs[0]);

    show.SelectSlide(1);
    show.Update(0.25f);
    // A quarter second moves both fades by 87.5: 255 - 87.5 = 167.5 and 0 + 87.5, each cut to a
    // whole number.
    EXPECT_EQ(thumbs[0]->entity.transparency, 167);
    EXPECT_EQ(thumbs[1]->entity.transparency, 87);
    EXPECT_TRUE(thumbs[1]->visible);
    EXPECT_FALSE(thumbs[2]->visible) << "the third slide stays out";
    show.Update(1.0f);
    EXPECT_FALSE(thumbs[0]->visible);
    EXPECT_EQ(thumbs[1]->entity.transparency, 255);

    struct Move {
        bool next;
        int current;
    };
    // Starting from slide 1 of three, stepping wraps at both ends: 2 to 0 going on, 0 to 2 going
    // back.
    for (const Move& move : { Move { true, 2 }, Move { true, 0 }, Move { false, 2 }, Move { false, 1 } }) {
        move.next ? show.SelectNext() : show.SelectPrevious();
        EXPECT_EQ(show.currentSlide, move.current);
    }

    // A node held by two slides fades in with both.
    show.AddSlide(thumbs[2]);
    // Slides 2 and 3 now hold the same node. If slide 3 kept fading out, the two fades would write
    // opposing alphas to that one node.
    show.SelectSlide(2);
    EXPECT_EQ(show.slides[2]->fade.target, 255.0f);
    EXPECT_EQ(show.slides[3]->fade.target, 255.0f);
    EXPECT_EQ(show.slides[1]->fade.target, 0.0f);

    show.ClearSlides();
    EXPECT_TRUE(show.slides.empty());
    EXPECT_FALSE(thumbs[2]->visible);
    show.SelectNext();
    show.SelectPrevious();
    show.Update(1.0f);
    // Clearing the slides leaves the index at 2, and stepping must not wrap by a count of zero.
    EXPECT_EQ(show.currentSlide, 2) << "nothing to step through";
}

TEST_F(ViewerTabsTest, ASlideWhoseNodeIsGoneIsSkipped)
{
    // The picture lives in a map of its own, so it can be destroyed while the tab, built on the
    // fixture's map, still holds a slide for it.
    auto page = std::make_unique<LMap>();
    auto* picture = new Node("picture_Full");
    page->AddNode(picture);
    SlideShowTab preview(nullptr, &map, "Preview");
    preview.SetOwnerAlpha(255);
    preview.AddSlide(picture);
    preview.SelectSlide(0);
    preview.FadeTo(255);
    page.reset(); // the page map left view
    // Updating and clearing both pass over the slide whose node no longer exists; neither may
    // reach through it.
    preview.Update(0.5f);
    preview.Update(0.5f);
    preview.ClearSlides();
    EXPECT_TRUE(preview.renderList.empty());
    EXPECT_TRUE(preview.slides.empty());
}

} // namespace
