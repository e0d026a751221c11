/*
 * Keeps a level node and its hover, item and shadow copies together in one string-keyed map, so
 * that fades, turns and visibility reach them as a group. The suffix of a key decides how a child
 * is treated: loops search the keys for "_hover" or "_shadow" instead of storing a kind. Gradual
 * changes set a tween's target; Update turns the frame time into seconds, and Step advances the
 * three tweens and writes their values to the nodes. Children are held by handle, so a node may be
 * gone by the time it is used. The quest items are released through the ids stored with the
 * children.
 */
#include "minigames/PuzzlePiece.h"

#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/Entity2d.h"
#include "engine/render/Render.h"
#include "quest/QUItem.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"

#include <cmath>

namespace {

LMap* LevelMap()
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest ? quest->gameMap : nullptr;
}

} // namespace

// The clamp gives an exact landing: from 0 to 1 at speed 7 with dt 0.016 each step adds 0.112, the
// ninth would reach 1.008 and is set to 1, and the tenth call finds both equal and returns false.
bool PieceTween::Step(float dt)
{
    if (value == target)
        return false;
    const float d = speed * dt;
    if (value > target) {
        value -= d;
        if (value < target)
            value = target;
    } else {
        value += d;
        if (value > target)
            value = target;
    }
    return true;
}

// The result wraps and does not saturate: 255 x 0.5 gives 127, but 255 x 1.1 is about 280.5, cut
// to 280, whose low byte is 24. An infinite or NaN product gives 0.
int PuzzlePiece::AlphaOf(uint8_t maximum, float fraction)
{
    const float product = float(maximum) * fraction;
    if (!std::isfinite(product))
        return 0;
    return int(int64_t(product) & 0xFF);
}

PuzzlePiece::~PuzzlePiece()
{
    Release();
    children.clear();
}

// Also serves to change the mouse-over state of a node bound before; SetCursorState relies on
// that. With a null node or no quest manager nothing happens.
void PuzzlePiece::BindItem(Node* node, const std::string& state)
{
    QUItemManager* quest = QUItemManager::Peek();
    if (!quest || !node)
        return;
    QULevelManager* levels = QULevelManager::Peek();
    const std::string levelId = levels ? levels->GetLevel("").id : std::string();
    if (QUItem* item = quest->AddNodeItem(node, levelId)) {
        OverState copy;
        copy.CopyFrom(*item, state);
        item->SetOverState(state);
    }
}

void PuzzlePiece::Init(Node* mainNode)
{
    hoverPinned = false;
    hoverMaxAlpha = 255;
    opacityMaxAlpha = 255;
    shadowOffsetX = shadowOffsetY = 2.0f;
    children.clear();
    if (!mainNode)
        return;
    // The key carries the suffix while the item id is the bare node name, so GetMainNode can
    // search for "_node" and Release can delete the item by name.
    children[mainNode->name + "_node"] = Child { NodeHandle(mainNode), mainNode->name };
    BindItem(mainNode, "none");
    AddHoverCopy(mainNode, "");
}

Node* PuzzlePiece::MakeCopy(Node* source, const std::string& key, const char* what)
{
    LMap* map = LevelMap();
    if (!source || !map) {
        LogWarning(std::string("Game: PuzzlePiece: no node to make the ") + what + " copy " + key + " of");
        return nullptr;
    }
    // Kinds that cannot be copied answer themselves.
    Node* copy = source->Clone(key);
    // A clone equal to its source means that no copy was made. Taken as one, the source would be
    // added to the map again and registered under a second key.
    if (copy == source)
        copy = nullptr;
    // The old entry goes even when cloning failed, so the key does not keep pointing at a node
    // that the next step takes out of the map.
    children.erase(key);
    // The previous holder of the name leaves before the new copy is added. The source is spared,
    // since callers still read its position and layer afterwards.
    if (Node* old = map->GetNode(key); old && old != source)
        map->RemoveNode(old);
    if (!copy) {
        LogWarning("Game: PuzzlePiece: " + source->name + " cannot be copied");
        return nullptr;
    }
    map->AddNode(copy);
    return copy;
}

Node* PuzzlePiece::AddHoverCopy(Node* source, const std::string& name)
{
    // Without a name the source's own name is used. A null source leaves just the suffix as key
    // and is turned away by MakeCopy.
    const std::string key = (name.empty() && source ? source->name : name) + "_hover";
    Node* copy = MakeCopy(source, key, "hover");
    if (!copy)
        return nullptr;
    copy->SetPosition(source->GetPosX(), source->GetPosY(), source->GetZ() + 1);
    copy->entity.blendMode = EntityBlend::Additive;
    if (auto* image = dynamic_cast<ImageNode*>(copy)) {
        image->blendMode = EntityBlend::Additive;
        image->hasBlendMode = true;
    }
    // Visible but at alpha 0: the highlight appears when the hover tween raises the alpha, not by
    // switching visibility.
    copy->SetTransparency(0);
    copy->SetVisible(true);
    BindItem(copy, "none");
    // MakeCopy has already put the copy into the map, so a change of its layer field is followed
    // by attaching it again.
    if (copy->layer != source->layer) {
        copy->layer = source->layer;
        copy->ReattachToLayer();
    }
    children[key] = Child { NodeHandle(copy), key };
    return copy;
}

Node* PuzzlePiece::AddItemCopy(Node* source, const std::string& name)
{
    const std::string key = (name.empty() && source ? source->name : name) + "_item";
    Node* copy = MakeCopy(source, key, "item");
    if (!copy)
        return nullptr;
    copy->SetVisible(true);
    BindItem(copy, "none");
    if (copy->layer != source->layer) {
        copy->layer = source->layer;
        copy->ReattachToLayer();
    }
    children[key] = Child { NodeHandle(copy), key };
    return copy;
}

Node* PuzzlePiece::AddShadowCopy(Node* source, const std::string& name)
{
    const std::string key = (name.empty() && source ? source->name : name) + "_shadow";
    Node* copy = MakeCopy(source, key, "shadow");
    if (!copy)
        return nullptr;
    copy->SetPosition(source->GetPosX() + shadowOffsetX, source->GetPosY() + shadowOffsetY, source->GetZ() - 1);
    // No quest item: a shadow is never clicked.
    children[key] = Child { NodeHandle(copy), "" };
    return copy;
}

// This is a substring match: an empty name finds the first child of a kind, and "b_hover" also
// matches the key "ab_hover". The search ends at the first matching key even when its node is
// gone, and then gives null.
Node* PuzzlePiece::FindKey(const std::string& text) const
{
    for (const auto& [key, child] : children)
        if (key.find(text) != std::string::npos)
            return child.node.Get();
    return nullptr;
}

Node* PuzzlePiece::FindItem(const std::string& name) const { return FindKey(name + "_item"); }
Node* PuzzlePiece::FindHover(const std::string& name) const { return FindKey(name + "_hover"); }
Node* PuzzlePiece::FindShadow(const std::string& name) const { return FindKey(name + "_shadow"); }
Node* PuzzlePiece::GetMainNode() const { return FindKey("_node"); }

void PuzzlePiece::ReplaceMainNode(Node* node)
{
    for (auto it = children.begin(); it != children.end(); ++it)
        if (it->first.find("_node") != std::string::npos) {
            // Erasing invalidates the iterator, so the loop has to end right after it.
            children.erase(it);
            break;
        }
    if (!node)
        return;
    children[node->name + "_node"] = Child { NodeHandle(node), node->name };
    BindItem(node, "none");
}

bool PuzzlePiece::Contains(const Node* node) const
{
    if (!node)
        return false;
    for (const auto& [key, child] : children)
        if (child.node.Get() == node)
            return true;
    return false;
}

void PuzzlePiece::Show()
{
    for (auto& [key, child] : children)
        if (Node* node = child.node.Get())
            node->SetVisible(true);
}

void PuzzlePiece::Hide()
{
    for (auto& [key, child] : children)
        if (Node* node = child.node.Get())
            node->SetVisible(false);
}

void PuzzlePiece::SetHoverTarget(float value)
{
    if (!hoverPinned)
        hover.target = value;
}

void PuzzlePiece::SetHoverNow(float value)
{
    // Value and target are set together, so the next Step finds this tween at rest and does not
    // move away from the value.
    hover.value = hover.target = value;
    hoverPinned = true;
    for (auto& [key, child] : children)
        if (key.find("_hover") != std::string::npos)
            if (Node* node = child.node.Get())
                node->SetTransparency(AlphaOf(hoverMaxAlpha, value));
}

void PuzzlePiece::SetOpacityNow(float value)
{
    opacity.value = opacity.target = value;
    for (auto& [key, child] : children)
        if (Node* node = child.node.Get())
            node->SetTransparency(AlphaOf(opacityMaxAlpha, value));
}

void PuzzlePiece::SetAngleNow(float degrees)
{
    angle.value = angle.target = degrees;
    for (auto& [key, child] : children)
        if (Node* node = child.node.Get())
            node->SetAngleZ(degrees);
}

// Only records the goal; the nodes turn in later Step calls. From 0 to 90 at speed 180 takes half
// a second. No shorter way round is sought: 350 to 10 runs back through 340 degrees.
void PuzzlePiece::TurnTo(float degrees, float speed)
{
    angle.target = degrees;
    angle.speed = speed;
}

void PuzzlePiece::Update()
{
    CEngineLib* engine = CEngineLib::Peek();
    // The frame delta is in milliseconds, the tweens count in seconds. Without an engine or
    // renderer the step is 0 and the values stay put.
    Step(engine && engine->render ? engine->render->GetFrameDelta() / 1000.0f : 0.0f);
}

void PuzzlePiece::Step(float dt)
{
    if (children.empty())
        return;
    // Nodes are written only while a tween moves, which includes the step that lands on the
    // target, so the final value is shown too.
    if (hover.Step(dt))
        for (auto& [key, child] : children)
            if (key.find("_hover") != std::string::npos)
                if (Node* node = child.node.Get())
                    node->SetTransparency(AlphaOf(hoverMaxAlpha, hover.value));
    if (opacity.Step(dt))
        for (auto& [key, child] : children)
            if (key.find("_hover") == std::string::npos)
                if (Node* node = child.node.Get())
                    node->SetTransparency(AlphaOf(opacityMaxAlpha, opacity.value));
    if (angle.Step(dt))
        for (auto& [key, child] : children)
            if (Node* node = child.node.Get())
                node->SetAngleZ(angle.value);
}

void PuzzlePiece::SetCursorState(const std::string& state)
{
    for (auto& [key, child] : children)
        if (key.find("_shadow") == std::string::npos)
            BindItem(child.node.Get(), state);
}

// Shadows have an empty id and are skipped. The ids are read from the children, which is why the
// destructor calls this before clearing them.
void PuzzlePiece::Release()
{
    QUItemManager* quest = QUItemManager::Peek();
    if (!quest)
        return;
    for (const auto& [key, child] : children)
        if (!child.itemId.empty())
            quest->DeleteItem(child.itemId);
}
