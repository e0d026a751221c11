// The eight timed node commands: fade, scale, rotate and move, each
// absolute and relative ("D"). A command runs at constant speed, or, with an
// ease time, accelerates for that time, coasts, and decelerates over the
// same time at the end.

#include "quest/DCManager.h"

#include "app/SystemDebug.h"
#include "quest/QUItem.h"
#include "scene/ComplexNodeItem.h"
#include "scene/ComplexNodeManager.h"
#include "scene/MapAttributes.h"
#include "scene/MapPreloader.h"

#include <algorithm>
#include <cmath>

namespace {

// Durations of 0 or less run out at once; an ease time beyond half the
// duration eases over each half (accelerating and braking never overlap).
struct Timing {
    // Both in the unit of the elapsed time given to Step, which is a tenth of the unit of the
    // command's time values.
    int64_t duration = 0;
    int64_t ease = 0;
    bool eased = false;
};

// Widens to 64 bits before multiplying, so a large time can't overflow. The duration is raised to
// at least 0 first because the ease limit depends on it: time 100 with ease 80 gives duration
// 1000, and ease 800 cut to 500. A negative ease time becomes 0 and means constant speed.
Timing MakeTiming(int time, int easeTime)
{
    Timing timing;
    timing.duration = std::max<int64_t>(0, int64_t(time) * 10);
    timing.ease = std::clamp<int64_t>(int64_t(easeTime) * 10, 0, timing.duration / 2);
    timing.eased = timing.ease != 0;
    return timing;
}

// Marks an item whose recorded state was altered; a command may have no item, so null is accepted.
void Touch(QUItem* item)
{
    if (item)
        item->changed = true;
}

// Used as alpha despite the field's name: 0 goes with a hidden node and a fade value of 100 with
// 255.
int Alpha(Node* node) { return node->entity.transparency; }

// Clamped while still a float, as an eased value can run slightly past either end of the range.
void SetAlpha(Node* node, float value) { node->SetTransparency(TruncateToInt(std::clamp(value, 0.0f, 255.0f))); }

// Fade, scale and rotate: one value eased from its start to its final one.
class ScalarCommand : public DCCommand {
public:
    // elapsed is the time since the command began, not since the previous step; lastTime_ supplies
    // the difference. SetParams must have run first, since it ends in Prepare, which sets up the
    // motion.
    void Step(int64_t elapsed, Node* node, bool& running) override
    {
        const float t = float(elapsed);
        // Tested before braking: when one long step passes both marks, acceleration is cleared
        // first and the braking value set below survives.
        if (timing_.eased && accelerating_ && elapsed >= timing_.ease) {
            acceleration_ = 0;
            accelerating_ = false;
        }
        // Braking is worked out from the distance left, by v² = 2 * a * distance. With velocity
        // 0.1 and 10 left it is -0.0005, which brings the value to rest after 200 time units,
        // exactly 10 further on.
        if (timing_.eased && decelerationPending_ && elapsed >= timing_.duration - timing_.ease) {
            decelerationPending_ = false;
            const float left = final_ - current_;
            // Standing on the final value already: nothing left to brake.
            acceleration_ = left != 0 ? -velocity_ * velocity_ / (2 * left) : 0;
            if (left == 0)
                velocity_ = 0;
        }
        const float dt = t - float(lastTime_);
        lastTime_ = elapsed;
        // The value is advanced before the velocity because the formula needs the velocity at the
        // start of the interval.
        current_ += velocity_ * dt + acceleration_ * dt * dt / 2;
        velocity_ += acceleration_ * dt;
        // The end depends on time alone; Apply then sets the exact final value, so rounding in the
        // sums above never remains on the node.
        Apply(node, elapsed >= timing_.duration, running);
    }

protected:
    // Common set-up once start and final value are known.
    void Prepare(int time, int easeTime)
    {
        // A full reset, with start_ and final_ as the only inputs; both must be set before the
        // call.
        timing_ = MakeTiming(time, easeTime);
        lastTime_ = 0;
        velocity_ = 0;
        acceleration_ = 0;
        decelerationPending_ = accelerating_ = true;
        current_ = start_;
        const float change = final_ - start_;
        // Without a duration there is nothing to divide by; IsDone then applies the final value
        // itself and no step is needed.
        if (timing_.duration == 0)
            return;
        // The speed rises for the ease time, holds and falls again, so the distance covered is
        // peak speed * (duration - ease). For a change of 80 in 1000 with ease 200 the peak is 80
        // / 800 = 0.1 and the acceleration 0.1 / 200 = 0.0005: 10 while speeding up, 60 coasting,
        // 10 braking.
        if (!timing_.eased)
            velocity_ = change / float(timing_.duration);
        else
            acceleration_ = change / (float(timing_.duration - timing_.ease) * float(timing_.ease));
    }
    // Applies the current value; at the end the final one and running off.
    virtual void Apply(Node* node, bool end, bool& running) = 0;

    Timing timing_;
    float start_ = 0;
    float current_ = 0;
    float final_ = 0;
    // Elapsed time up to which current_ and velocity_ have been advanced.
    int64_t lastTime_ = 0;
    float velocity_ = 0;
    float acceleration_ = 0;
    // Each of the two flags is cleared once, when its change of phase has been made; without them
    // every later step would repeat it.
    bool decelerationPending_ = true;
    bool accelerating_ = true;
};

class DCFadeBase : public ScalarCommand {
protected:
    // Stores the destination at set-up, not on arrival, so the item already holds the end state
    // while the node is still fading. Needs final_ set.
    void Record(QUItem* item)
    {
        if (!item)
            return;
        item->nodeVisibleSet = true;
        item->nodeVisible = final_ > 0;
        item->transparency = TruncateToInt(final_);
        Touch(item);
    }
    // A fade run past either end of the alpha range ends there.
    void StopAtBounds(bool& end)
    {
        // final_ is moved to the bound as well, because the callers apply final_ once end is set.
        if (current_ > 255) {
            final_ = 255;
            end = true;
        } else if (current_ < 0) {
            final_ = 0;
            end = true;
        }
    }
};

// Fades to a percentage of full alpha, whatever the node shows now.
class DCFade : public DCFadeBase {
public:
    void SetParams(QUItem* item, int value, int, Node* node, int time, int easeTime) override
    {
        // Percent to alpha: 40 becomes 102, 100 becomes 255.
        final_ = float(value) * 255.0f / 100.0f;
        if (node) {
            start_ = float(Alpha(node));
            // A hidden node fades in from 0 whatever alpha it had kept. The alpha is cleared
            // before the node is shown, otherwise it would appear at its old strength.
            if (!node->visible && final_ > 0) {
                start_ = 0;
                node->SetTransparency(0);
                if (MapPreloader* preloader = MapPreloader::Peek())
                    preloader->EnqueueItemTargets(node->name);
                node->SetVisible(true);
            }
            if (start_ <= 0 && value > 0)
                node->SetVisible(true);
        } else if (!item) {
            LogWarning("DCFade SetParams Unknown node&quitem!!! ");
            start_ = 100;
        }
        Record(item);
        Prepare(time, easeTime);
    }
    // Tells whether there is anything to run, and when there is not, puts the final state on the
    // node as a side effect. Without a node it is done at once, since the item already has the
    // result.
    bool IsDone(Node* node) override
    {
        if (node && timing_.duration != 0 && start_ != final_)
            return false;
        if (node) {
            const float target = std::clamp(final_, 0.0f, 255.0f);
            node->SetVisible(target > 0);
            SetAlpha(node, target);
        }
        return true;
    }
    void Finish(Node* node, bool& running) override
    {
        if (node) {
            node->SetVisible(final_ > 0);
            SetAlpha(node, final_);
        }
        running = false;
    }

private:
    void Apply(Node* node, bool end, bool& running) override
    {
        StopAtBounds(end);
        // Without a node only the running flag has to be kept right.
        if (!node) {
            running = running && !end;
            return;
        }
        SetAlpha(node, current_);
        if (end) {
            node->SetVisible(final_ > 0);
            SetAlpha(node, final_);
            running = false;
        }
    }
};

// Fades by a percentage of full alpha, added to the present value. Unlike the absolute fade it
// runs out its time even without a node.
class DCFadeD : public DCFadeBase {
public:
    void SetParams(QUItem* item, int value, int, Node* node, int time, int easeTime) override
    {
        // The node's own alpha comes first; the item's recorded one stands in when there is no
        // node.
        start_ = node ? float(Alpha(node)) : item ? float(item->transparency) : 0.0f;
        if (node && start_ <= 0 && value > 0 && !node->visible)
            node->SetVisible(true);
        // The sum is kept in range here: alpha 204 with value 40 would be 306 and ends at 255.
        final_ = std::clamp(start_ + float(value) * 255.0f / 100.0f, 0.0f, 255.0f);
        Record(item);
        Prepare(time, easeTime);
    }
    bool IsDone(Node* node) override
    {
        if (timing_.duration != 0 && start_ != final_)
            return false;
        if (node) {
            // Only the two ends decide visibility; with a final alpha in between, the node stays
            // shown or hidden as it was.
            if (final_ <= 0)
                node->SetVisible(false);
            else if (final_ >= 255)
                node->SetVisible(true);
            SetAlpha(node, final_);
        }
        return true;
    }
    void Finish(Node* node, bool& running) override
    {
        if (node) {
            if (final_ <= 0)
                node->SetVisible(false);
            SetAlpha(node, final_);
        }
        running = false;
    }

private:
    void Apply(Node* node, bool end, bool& running) override
    {
        StopAtBounds(end);
        if (end) {
            current_ = final_;
            running = false;
        }
        // Visibility follows the alpha in each step, so a node fading to 0 is hidden on arrival.
        if (node) {
            SetAlpha(node, current_);
            node->SetVisible(current_ > 0);
        }
    }
};

// Nodes take the scale as a factor, items as a percentage. One value serves both axes, so a node
// with unequal scales takes the same factor on both from its first step.
class DCScaleBase : public ScalarCommand {
public:
    bool IsDone(Node* node) override
    {
        if (node && timing_.duration != 0 && start_ != final_)
            return false;
        if (node)
            node->SetScale(final_, final_);
        return true;
    }
    void Finish(Node* node, bool& running) override
    {
        if (node)
            node->SetScale(final_, final_);
        running = false;
    }

protected:
    // Takes the percentage from the caller, as final_ holds the factor.
    void Record(QUItem* item, int percent)
    {
        if (!item)
            return;
        item->scaleX = item->scaleY = percent;
        item->scaleChanged = true;
        Touch(item);
    }

private:
    void Apply(Node* node, bool end, bool& running) override
    {
        const float value = end ? final_ : current_;
        if (node)
            node->SetScale(value, value);
        if (end)
            running = false;
    }
};

class DCScale : public DCScaleBase {
public:
    void SetParams(QUItem* item, int value, int, Node* node, int time, int easeTime) override
    {
        // Without a node the start is of no use: IsDone then finishes the command at once.
        start_ = node ? node->GetScaleX() : 0.0f;
        final_ = float(value) / 100.0f;
        Record(item, value);
        Prepare(time, easeTime);
    }
};

class DCScaleD : public DCScaleBase {
public:
    void SetParams(QUItem* item, int value, int, Node* node, int time, int easeTime) override
    {
        // The item's percentage is turned into a factor to match the node's. From 1.25 with value
        // 25 the final factor is 1.5, recorded as 150.
        start_ = node ? node->GetScaleX() : item ? float(item->scaleX) / 100.0f : 0.0f;
        final_ = start_ + float(value) / 100.0f;
        Record(item, TruncateToInt(final_ * 100.0f));
        Prepare(time, easeTime);
    }
    bool IsDone(Node* node) override
    {
        // Without a node the relative scale still runs out its time.
        if (timing_.duration != 0 && start_ != final_)
            return false;
        if (node)
            node->SetScale(final_, final_);
        return true;
    }
};

class DCRotateBase : public ScalarCommand {
public:
    void Finish(Node* node, bool& running) override
    {
        if (node)
            node->SetAngleZ(final_);
        running = false;
    }

protected:
    // The item keeps whole units only, so a final angle of 45.5 is recorded as 45.
    void Record(QUItem* item)
    {
        if (!item)
            return;
        item->angleZ = TruncateToInt(final_);
        Touch(item);
    }

private:
    void Apply(Node* node, bool end, bool& running) override
    {
        if (node)
            node->SetAngleZ(end ? final_ : current_);
        if (end)
            running = false;
    }
};

// Turns to an absolute angle by plain interpolation, without looking for the shorter way round:
// from 350 to 10 it runs down through 180.
class DCRotate : public DCRotateBase {
public:
    void SetParams(QUItem* item, int value, int, Node* node, int time, int easeTime) override
    {
        start_ = node ? node->GetAngleZ() : item ? float(item->angleZ) : 0.0f;
        // Values count tenths: 455 means 45.5.
        final_ = float(value) / 10.0f;
        Record(item);
        Prepare(time, easeTime);
    }
    bool IsDone(Node* node) override
    {
        // Angles are compared with a tolerance, so a rounding difference does not keep the command
        // running for its full time.
        if (node && timing_.duration != 0 && std::fabs(start_ - final_) >= 0.001f)
            return false;
        if (node)
            node->SetAngleZ(final_);
        return true;
    }
};

class DCRotateD : public DCRotateBase {
public:
    void SetParams(QUItem* item, int value, int, Node* node, int time, int easeTime) override
    {
        start_ = node ? node->GetAngleZ() : item ? float(item->angleZ) : 0.0f;
        change_ = float(value) / 10.0f;
        final_ = start_ + change_;
        Record(item);
        Prepare(time, easeTime);
    }
    bool IsDone(Node* node) override
    {
        // Only a zero duration finishes here; a turn by 0 with a duration still takes its time.
        if (timing_.duration != 0)
            return false;
        // Adds to the angle the node has now, not the one read in SetParams. Each such call turns
        // the node again, whereas the other commands set a fixed final value.
        if (node)
            node->SetAngleZ(node->GetAngleZ() + change_);
        return true;
    }

private:
    float change_ = 0;
};

// Moves: both axes eased alike.
class DCMoveBase : public DCCommand {
public:
    bool IsDone(Node* node) override
    {
        // Compares the current position, which Step advances, rather than a stored start. Without
        // a node the move is done at once and the item holds the target.
        if (node && timing_.duration != 0 && !(currentX_ == targetX_ && currentY_ == targetY_))
            return false;
        if (node)
            Place(node, targetX_, targetY_);
        return true;
    }
    void Step(int64_t elapsed, Node* node, bool& running) override
    {
        const int64_t d = timing_.duration;
        const int64_t a = timing_.ease;
        // Handled first, so the phases below can rely on time being left, and the node lands
        // exactly on the target.
        if (elapsed >= d) {
            if (node)
                Place(node, targetX_, targetY_);
            running = false;
            return;
        }
        // The step is split at the end of acceleration, which makes the peak speed independent of
        // the step length. With ease 200, a step from 190 to 215 accelerates for 10 and coasts for
        // 15.
        if (timing_.eased && accelerating_ && elapsed >= a) {
            Integrate(a);
            accelerating_ = false;
            accelerationX_ = accelerationY_ = 0;
        }
        if (timing_.eased && decelerationPending_ && elapsed >= d - a) {
            // Time still to coast before braking starts. brake adds that distance itself and
            // lastTime_ is then set to the start of braking, so the call of Integrate below does
            // not count it twice.
            const float coast = float((d - a) - lastTime_);
            const float left = float(d - elapsed); // > 0: the end was handled above
            auto brake = [&](float& current, float target, float velocity, float& acceleration) {
                if (target - current == 0) {
                    acceleration = 0;
                    return;
                }
                current += velocity * coast;
                // The same rule on both axes: stop on the target when the
                // time runs out.
                acceleration = 2 * (target - current - left * velocity) / (left * left);
            };
            brake(currentX_, targetX_, velocityX_, accelerationX_);
            brake(currentY_, targetY_, velocityY_, accelerationY_);
            lastTime_ = d - a;
            decelerationPending_ = false;
        }
        Integrate(elapsed);
        if (node)
            Place(node, currentX_, currentY_);
    }
    void Finish(Node* node, bool& running) override
    {
        if (node)
            Place(node, targetX_, targetY_);
        running = false;
    }

protected:
    // Finds where the move begins: the node's position, else the one recorded in the item. Must
    // run before the targets are computed from it or Prepare measures the distance.
    void Start(QUItem* item, Node* node)
    {
        if (node) {
            currentX_ = node->GetPosX();
            currentY_ = node->GetPosY();
        } else if (item) {
            currentX_ = float(item->changePosX);
            currentY_ = float(item->changePosY);
        }
    }
    void Prepare(QUItem* item, int time, int easeTime)
    {
        // The item gets the target at once, in whole units, while the node is still on its way.
        if (item) {
            item->changePosX = TruncateToInt(targetX_);
            item->changePosY = TruncateToInt(targetY_);
            item->posChanged = true;
            Touch(item);
        }
        timing_ = MakeTiming(time, easeTime);
        lastTime_ = 0;
        velocityX_ = velocityY_ = accelerationX_ = accelerationY_ = 0;
        decelerationPending_ = accelerating_ = true;
        if (timing_.duration == 0)
            return;
        const float dx = targetX_ - currentX_;
        const float dy = targetY_ - currentY_;
        if (!timing_.eased) {
            velocityX_ = dx / float(timing_.duration);
            velocityY_ = dy / float(timing_.duration);
        } else {
            // The same speed profile as for the scalar commands. Dividing both distances by one
            // area keeps their ratio, so the axes set off along the straight line to the target.
            const float area = float(timing_.duration - timing_.ease) * float(timing_.ease);
            accelerationX_ = dx / area;
            accelerationY_ = dy / area;
        }
    }

    float currentX_ = 0, currentY_ = 0;
    float targetX_ = 0, targetY_ = 0;

private:
    // Advances both axes from lastTime_ to the given time under the current acceleration. Step
    // calls it more than once when a phase ends within the step, so times must not go backwards.
    void Integrate(int64_t until)
    {
        const float dt = float(until - lastTime_);
        lastTime_ = until;
        currentX_ += velocityX_ * dt + accelerationX_ * dt * dt / 2;
        velocityX_ += accelerationX_ * dt;
        currentY_ += velocityY_ * dt + accelerationY_ * dt * dt / 2;
        velocityY_ += accelerationY_ * dt;
    }
    // Moves in the plane only; the node's depth is kept.
    static void Place(Node* node, float x, float y) { node->SetPosition(x, y, node->GetZ()); }

    Timing timing_;
    int64_t lastTime_ = 0;
    float velocityX_ = 0, velocityY_ = 0;
    float accelerationX_ = 0, accelerationY_ = 0;
    bool decelerationPending_ = true;
    bool accelerating_ = true;
};

class DCMove : public DCMoveBase {
public:
    void SetParams(QUItem* item, int value, int value2, Node* node, int time, int easeTime) override
    {
        Start(item, node);
        targetX_ = float(value);
        targetY_ = float(value2);
        // A node of a zoom zone moves in the zone's placement.
        if (node)
            if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
                if (ComplexNodeItem* zoneItem = zones->FindNodeItem(node->name)) {
                    // The target is shifted by the distance between the item's placed position and
                    // its reference, which is home once moved and base before. With value 100,
                    // placedX 340 and baseX 300 the node goes to 140. Prepare runs afterwards, so
                    // the item records the shifted target too.
                    const bool moved = zoneItem->IsMoved();
                    targetX_ += float(zoneItem->placedX - (moved ? zoneItem->homeX : zoneItem->baseX));
                    targetY_ += float(zoneItem->placedY - (moved ? zoneItem->homeY : zoneItem->baseY));
                }
        Prepare(item, time, easeTime);
    }
};

class DCMoveD : public DCMoveBase {
public:
    void SetParams(QUItem* item, int value, int value2, Node* node, int time, int easeTime) override
    {
        Start(item, node);
        // No zone shift is needed: the offset is added to the position the node already has.
        targetX_ = currentX_ + float(value);
        targetY_ = currentY_ + float(value2);
        Prepare(item, time, easeTime);
    }
};

} // namespace

// Matches the name exactly, in either of two spellings per command; any other name gives null,
// which the caller has to handle. The new command has no values yet, so SetParams comes before
// IsDone and Step.
std::unique_ptr<DCCommand> DCCommand::Create(const std::string& action)
{
    if (action == "fade" || action == "Fade")
        return std::make_unique<DCFade>();
    if (action == "fadeRelative" || action == "FadeD")
        return std::make_unique<DCFadeD>();
    if (action == "scale" || action == "Scale")
        return std::make_unique<DCScale>();
    if (action == "scaleRelative" || action == "ScaleD")
        return std::make_unique<DCScaleD>();
    if (action == "rotate" || action == "Rotate")
        return std::make_unique<DCRotate>();
    if (action == "rotateRelative" || action == "RotateD")
        return std::make_unique<DCRotateD>();
    if (action == "move" || action == "Move")
        return std::make_unique<DCMove>();
    if (action == "moveRelative" || action == "MoveD")
        return std::make_unique<DCMoveD>();
    return nullptr;
}
