/*
 * Draws an animated entity as up to three frames laid over each other, the current one and its
 * neighbours, or as a region cut from the current frame alone. Storing the entity's world matrix
 * is a separate step. Both ways out of the drawing end with a model-view pop, even when nothing
 * was drawn.
 */
#include "engine/Animation.h"
#include "engine/Entity2d.h"
#include "engine/Surface.h"
#include "engine/render/OpenGLRender.h"
#include "engine/render/Render.h"

void ENG_Render::ComputeEntityMatrix(ENG_Entity2d& entity) { entity.worldMatrix = entity.ComputeWorldMatrix(); }

void OpenGLRender::DrawAnimation(ENG_Entity2d& entity)
{
    ENG_Animation* animation = entity.animation;
    if (!animation || !animation->HasSequence(animation->currentSequence)) {
        PopModelView();
        return;
    }
    const int sequence = animation->currentSequence;
    const int position = animation->sequences[size_t(sequence)].position;
    const int first = animation->rangeStart;
    const int last = animation->rangeEnd;
    const int previous = position == 0 ? last : position - 1;
    // In a range of 2 to 5, position 5 gives 6, past the end, so the next frame is 2.
    const int next = position + 1 > last ? first : position + 1;

    uint8_t weights[3] = {};
    animation->GetDrawWeights(weights[0], weights[1], weights[2]);
    ENG_BlendState state = entity.GetBlendState();
    // The product is cut down, not rounded: weight 128 at transparency 128 gives 64.25, so 64.
    auto alphaOf = [&](uint8_t weight) { return uint8_t(int(float(weight) * float(entity.transparency) / 255.0f)); };

    const bool hasRegion = entity.regionX != 0 || entity.regionY != 0 || entity.regionWidth != 0
        || entity.regionHeight != 0;
    if (!hasRegion) {
        const int indices[3] = { previous, position, next };
        for (int i = 0; i < 3; ++i) {
            uint8_t alpha = alphaOf(weights[i]);
            ENG_Surface* frame = animation->GetFrameSurface(indices[i], sequence);
            // Skipped before the push, so a frame not drawn leaves the matrix stack alone.
            if (alpha == 0 || !frame)
                continue;
            PushModelView();
            state.transparency = alpha;
            SetBlending(state);
            DrawSurface(frame);
        }
    } else if (!entity.wrap) {
        ENG_Surface* frame = animation->GetFrameSurface(position, sequence);
        if (frame && frame->blocks.blockCount <= 1) {
            PushModelView();
            state.transparency = alphaOf(weights[1]);
            SetBlending(state);
            BlitRegion(frame, entity.regionX, entity.regionY, entity.regionWidth, entity.regionHeight);
        }
    }
    PopModelView();
}
