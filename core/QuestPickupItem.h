#pragma once
// One arcade item: spins and bobs where the pool placed it (a hazard drifts toward the runner), blinks in
// its last seconds and vanishes; the runner touching it applies its effect to the workout.
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"

namespace jv {

class Collider;
class QuestPickupPool;

class QuestPickupItem final : public Component {
    JV_COMPONENT(QuestPickupItem)
public:
    enum class PickupType {
        Water = 0,
        HealthyFood = 1,
        JunkFood = 2,
        Battery = 3,
        ExtraTime = 4,
        ScoreBonus = 5,
        Skull = 6,
        Bomb = 7,
        Medpack = 8,
        SpeedBoost = 9,
    };
    static const char* TypeName(PickupType t);

    PickupType type = PickupType::Water;
    bool isHazard = false;
    float value = 25.0f;
    int scoreValue = 100;
    bool hasLifeTimer = true;
    float lifeTime = 10.0f;
    float blinkTime = 3.0f;
    float currentLifeTime = 0.0f;
    std::vector<Ref<Renderer>> meshRenderers;
    float blinkTimer = 0.0f;
    float rotationSpeed = 100.0f; // degrees per second
    float floatFrequency = 2.0f;  // radians per second
    float floatAmplitude = 0.2f;  // metres
    Vector3 movementDirection;
    float moveSpeed = 0.0f;
    Vector3 startPos;
    bool isCollected = false;
    Ref<Transform> playerTransform;

    // Hides the item: it goes back to the pool.
    void Hide();
    // Marks the item collected, applies its effect (during a workout only) and hides it.
    void Collect();

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnTriggerEnter(Collider* other) override;

    // The pool that owns the item, which counts what its items did.
    Ref<QuestPickupPool> ownerPool;

private:
    std::vector<Renderer*> found_; // scratch of the renderer search at creation
};

} // namespace jv
