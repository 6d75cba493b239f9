#include "app/RunMeter.h"

#include "core/GaitLocomotion.h"
#include "world/city/CityScene.h"

namespace jv::app {

namespace {
// Moving slower than this share of the commanded speed counts as stuck.
constexpr float kStuckShare = 0.1f;
// A longer jump in one frame was a move of the rig by the game (a new start spot), not a run.
constexpr float kJumpMeters = 2.0f;
} // namespace

void RunMeter::Frame(const Transform* rig, const GaitLocomotion* gait, float dt) {
    if (!rig) return;
    const Vector3 p = rig->position();
    const float step = Vector3::Distance({p.x, 0.0f, p.z}, {last_.x, 0.0f, last_.z});
    const bool jumped = !started_ || step > kJumpMeters;
    last_ = p;
    started_ = true;
    if (!jumped) {
        moved_ += step;
        if (gait && gait->isActiveAndEnabled() && gait->IsMoving() && step < kStuckShare * gait->GetSpeed() * dt)
            stuck_ += dt;
    }
    const CityMap* map = CityMap::Current();
    const int block = map && map->layout ? map->layout->BlockAt(p.x, p.z) : -1;
    if (jumped) block_ = block;
    if (block < 0) return;
    if (block_ >= 0 && block != block_) ++crossings_;
    block_ = block;
}

} // namespace jv::app
