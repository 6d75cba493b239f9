#pragma once
// Covers the view with black while the runner's head is inside level geometry, or has moved behind a wall
// since its last clear position, and uncovers it when the head is clear again. A comfort guard only: it moves
// nothing and tells nobody. Pedestrians, the coach, moving bodies, the rig itself, ground-like surfaces and
// anything whose top is well below the eyes never cause a fade.
//
// Every scene gets one: the start-up hook makes it for the first scene and again after each scene load.
#include <array>

#include "platform/math/Vector3.h"
#include "platform/render/Material.h"
#include "platform/scene/Engine.h"

namespace jv {

class Collider;

class HeadInWallFade final : public Component {
    JV_COMPONENT(HeadInWallFade)
public:
    static constexpr const char* kQuadName = "WallFadeQuad";

    float fadeSpeed = 6.0f;
    Ref<Transform> cam;
    Ref<Transform> body;
    Ref<Material> mat;
    float alpha = 0.0f;
    Vector3 lastSafeHead;
    bool hasSafe = false;

    // Start-up hook (and the scene-loaded handler): makes "HeadInWallFade" unless the scene has one.
    static void Boot();
    // The scene's fade, or null.
    static HeadInWallFade* Current();

    bool HeadTouchesObstacle() const;
    bool HeadBehindWall() const;
    bool IsWall(const Collider* c) const;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    static std::array<Collider*, 8> s_hits;
};

} // namespace jv
