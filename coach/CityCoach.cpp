// Puts the coach into the city scene on its own object, with the two coach models as its templates. Before
// the run core's step, so that the workout manager finds the coach and adds only the director.
#include "coach/VirtualCoachPacer.h"
#include "platform/anim/ProceduralClips.h"
#include "world/city/CityScene.h"
#include "world/humanoid/Humanoid.h"

namespace jv {
namespace {

void AddCoach(CityMap&) {
    auto* coach = GameObject::Create("VirtualCoach")->AddComponent<VirtualCoachPacer>();
    if (!coach || !coach->alive()) return;
    coach->femaleCoachPrefab = [] { return BuildHumanoid(CoachModel(true)); };
    coach->maleCoachPrefab = [] { return BuildHumanoid(CoachModel(false)); };
    // Adam plays Sara's set.
    coach->femaleIdleClip = ProceduralClip(ProceduralMotion::Idle);
    coach->femaleWalkClip = ProceduralClip(ProceduralMotion::Walk);
    coach->femaleRunClip = ProceduralClip(ProceduralMotion::Run);
    coach->femaleCheerClip = ProceduralClip(ProceduralMotion::Cheer);
}

const bool g_registered = (CityScene::AddBuildStep(-10, AddCoach), true);

} // namespace
} // namespace jv
