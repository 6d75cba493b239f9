// A scene for checking the citizens' cloth tint in the window: two copies of one citizen model side by side,
// the right one with its cloth turned half way round the hue circle.
#include "app/Hosts.h"
#include "city/PedestrianAppearance.h"
#include "world/humanoid/Humanoid.h"

namespace jv::app {
namespace {

void BuildCrowdTintScene() {
    TestSceneCamera(1.3f, {40.0f, 20.0f, 0.0f});

    const float hue[] = {0.0f, 0.5f};
    const float x[] = {-0.6f, 0.6f};
    MaterialPropertyBlock block;
    for (int i = 0; i < 2; ++i) {
        GameObject* go = BuildHumanoid(CitizenModels().front());
        go->transform()->SetPositionAndRotation({x[i], 0.0f, 3.0f}, Quaternion::Euler(0.0f, 180.0f, 0.0f));
        PedestrianAppearance look(go, PedestrianAppearance::TintShader());
        for (const PedestrianAppearance::Slot& s : look.clothSlots()) {
            block.Clear();
            block.SetFloat("_HueShift", hue[i]);
            block.SetFloat("_SatMul", 1.0f);
            block.SetFloat("_ValMul", 1.0f);
            block.SetColor("_GreyTint", Color(0.0f, 0.0f, 0.0f, 0.0f));
            s.renderer->SetPropertyBlock(block, s.index);
        }
    }
}

const bool g_registered = (SceneManager::Register("DesktopCrowdTest", BuildCrowdTintScene), true);

} // namespace
} // namespace jv::app
