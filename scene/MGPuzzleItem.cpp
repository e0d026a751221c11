/*
 * Keeps a puzzle piece's motion state and its scene node in step. The constructors capture the
 * node's place as home, Init takes its current place as the target and can add a glow entity, and
 * Step advances the motion and writes the result to node, shadow and glow. SetPosition, SetAngle
 * and SetAlpha change the motion state along with the node, so the next Step does not overwrite
 * them with old values. The node is fetched through its handle on each use, because the map may
 * have deleted it.
 */
#include "scene/MGPuzzleItem.h"

#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Entity2dManager.h"
#include "engine/render/Render.h"
#include "scene/LMap.h"

namespace {

ENG_Entity2dManager* Entities()
{
    // Null without an engine or before the manager is initialised; callers then leave the renderer
    // alone.
    CEngineLib* engine = CEngineLib::Peek();
    return engine && engine->entityManager && engine->entityManager->IsInitialised() ? engine->entityManager.get()
                                                                                     : nullptr;
}

} // namespace

MGPuzzleItem::MGPuzzleItem(Node* target, LMap* ownerMap) : map(ownerMap) { Capture(target); }

MGPuzzleItem::MGPuzzleItem(Node* target, Node* shadowNode, LMap* ownerMap) : map(ownerMap)
{
    Capture(target);
    shadow.Reset(shadowNode);
    if (shadowNode) {
        shadowNode->SetPosition(motion.homeX, motion.homeY);
        shadowNode->SetVisible(true);
    }
}

void MGPuzzleItem::Capture(Node* target)
{
    node.Reset(target);
    if (!target)
        return;
    image = target->GetSurface();
    motion.homeX = motion.x = motion.targetX = target->GetPosX();
    motion.homeY = motion.y = motion.targetY = target->GetPosY();
    motion.homeAngle = motion.angle = motion.targetAngle = target->GetAngleZ();
    motion.flip = target->GetAngleX();
    motion.scale = motion.targetScale = target->GetScaleX();
    homeZ = target->GetZ();
    homeLayer = currentLayer = target->layer;
}

MGPuzzleItem::~MGPuzzleItem()
{
    // The manager was given the address of a member, so the entry has to go before this object's
    // memory does.
    if (glowAdded)
        if (ENG_Entity2dManager* entities = Entities(); entities && glowEntity.manager)
            entities->Delete(&glowEntity);
}

void MGPuzzleItem::Init(bool withGlow)
{
    Node* target = node.Get();
    if (!target)
        return;
    // Only the targets and current values follow the node here; home stays as captured at
    // construction.
    motion.targetAngle = motion.angle = target->GetAngleZ();
    motion.targetX = motion.x = target->GetPosX();
    motion.targetY = motion.y = target->GetPosY();
    currentLayer = target->layer;
    ENG_Surface* picture = target->GetSurface();
    if (withGlow && picture && !glowAdded) {
        glowEntity.Init();
        glowEntity.surface = picture;
        glowEntity.type = 202;
        glowEntity.SetHotSpot(target->GetHotSpotX(), target->GetHotSpotY());
        glowEntity.zOrder = target->GetZ() + 1;
        glowEntity.SetPosition(target->GetPosX(), target->GetPosY(), target->GetZ() + 1);
        glowEntity.SetScale(target->GetScaleX(), target->GetScaleY());
        glowEntity.SetAngleXYZ(0.0f, 0.0f, target->GetAngleZ());
        glowEntity.blendMode = 1;
        // Starts at 0; Step raises it with motion.glow.
        glowEntity.transparency = 0;
        glowEntity.show = 1;
        if (ENG_Entity2dManager* entities = Entities())
            glowAdded = entities->Add(&glowEntity, target->layer);
    }
    // A negative setting falls back to 5; 0 is accepted and demands an exact match.
    const int accuracy = VarDB::Instance()->GetInt("MGItemAccuracy", 5);
    motion.accuracy = float(accuracy >= 0 ? accuracy : 5);
}

void MGPuzzleItem::SetPosition(int z, float x, float y, int keepTarget)
{
    if (!keepTarget) {
        motion.targetX = x;
        motion.targetY = y;
    }
    motion.x = x;
    motion.y = y;
    Node* target = node.Get();
    if (!target)
        return;
    target->SetPosition(x, y, z);
    if (Node* s = shadow.Get())
        s->SetPosition(x, y);
    // Read back from the node after its move, so the glow stays one above it even when z was -1.
    glowEntity.SetPosition(x, y, target->GetZ() + 1);
}

void MGPuzzleItem::SetAngle(float angle, bool setTarget)
{
    if (setTarget)
        motion.targetAngle = angle;
    motion.angle = angle;
    if (Node* target = node.Get()) {
        target->SetAngleXYZ(target->GetAngleX(), target->GetAngleY(), angle);
        glowEntity.SetAngleXYZ(0.0f, 0.0f, angle);
    }
}

void MGPuzzleItem::SetLayer(int layer)
{
    currentLayer = layer;
    Node* target = node.Get();
    if (!target || target->layer == layer)
        return;
    target->layer = layer;
    if (target->registered)
        target->ReattachToLayer();
}

void MGPuzzleItem::SetAlpha(int alpha)
{
    // Value and target are set together, so no fade starts: 51 gives 0.2 for both.
    motion.alpha = motion.alphaTarget = float(alpha) / 255.0f;
    if (Node* target = node.Get())
        target->SetTransparency(alpha);
    glowEntity.transparency = alpha;
}

void MGPuzzleItem::Reset()
{
    SetPosition(homeZ, motion.homeX, motion.homeY, 0);
    SetLayer(homeLayer);
}

void MGPuzzleItem::SetHighlight(bool on)
{
    if (!placed)
        hovered = on;
}

bool MGPuzzleItem::SnapHome()
{
    // Keeps the current z, so a raised piece stays raised; success leaves the placed flag to the
    // caller.
    if (motion.NearHome()) {
        SetPosition(-1, motion.homeX, motion.homeY, 0);
        return true;
    }
    placed = false;
    return false;
}

bool MGPuzzleItem::ReturnHome()
{
    // Only targets change here; Step does the moving. With accuracy 5 and home x 100, a piece at
    // 106 is sent back, while one at 104 keeps its target if y is near too.
    if (std::abs(motion.x - motion.homeX) > motion.accuracy || std::abs(motion.y - motion.homeY) > motion.accuracy) {
        motion.targetX = motion.homeX;
        motion.targetY = motion.homeY;
    }
    if (PuzzleItemMotion::AngleDistance(motion.angle, motion.homeAngle) > motion.accuracy)
        motion.targetAngle += motion.TurnToHome();
    return true;
}

void MGPuzzleItem::Update()
{
    CEngineLib* engine = CEngineLib::Peek();
    // Milliseconds to seconds; without a renderer the step has zero length.
    const float dt = engine && engine->render ? engine->render->GetFrameDelta() / 1000.0f : 0.0f;
    Step(dt);
}

void MGPuzzleItem::Step(float dt)
{
    Node* target = node.Get();
    if (!target)
        return;
    const float angleBefore = motion.angle;
    motion.Step(dt, hovered || selected);
    if (motion.angle != angleBefore)
        SetAngle(motion.angle, false);
    // Passing 1 keeps the target; with 0 each frame's position would become the target and end the
    // movement.
    SetPosition(-1, motion.x, motion.y, 1);
    // A half-risen glow of 0.5 with the default maximum of 128 gives 64.
    glowEntity.transparency = int(float(glowMaxAlpha) * motion.glow);
    target->SetTransparency(int(motion.alpha * 255.0f));
    glowEntity.SetScale(motion.scale, motion.scale);
    target->SetScale(motion.scale, motion.scale);
    // Must follow SetAngle above, which resets the glow's X angle to 0 and leaves the node's flip
    // as it was.
    target->SetAngleXYZ(motion.flip, target->GetAngleY(), target->GetAngleZ());
    glowEntity.SetAngleXYZ(motion.flip, 0.0f, motion.angle);
    // Runs once on arrival: the flag is cleared, then the piece drops back to its home layer and z
    // at its target position.
    if (!motion.IsMoving() && returnToHomeLayer) {
        returnToHomeLayer = false;
        SetLayer(homeLayer);
        SetPosition(homeZ, motion.targetX, motion.targetY, 1);
    }
}
