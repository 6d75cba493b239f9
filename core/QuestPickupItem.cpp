/*
 * Drives one reusable item through activation, motion, expiry and collection. Awake gathers the
 * renderers once, and each OnEnable resets the state, so an item can be hidden and activated
 * again. Update moves it and hides it when its lifetime ends or, for a hazard, when the runner has
 * left it behind. A touch leads to Collect, which passes the effect to the game manager, updates
 * the pool's count and hides the item.
 */
#include "core/QuestPickupItem.h"

#include <cmath>
#include <string_view>

#include "core/QuestGameManager.h"
#include "core/QuestPickupPool.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/text/Log.h"

namespace jv {

JV_REGISTER_COMPONENT(QuestPickupItem);

namespace {
constexpr float kBlinkInterval = 0.2f;
constexpr float kFastBlinkInterval = 0.1f;
constexpr float kHazardPassedBy = -5.0f; // metres behind the runner
} // namespace

const char* QuestPickupItem::TypeName(PickupType t) {
    switch (t) {
    case PickupType::Water: return "Water";
    case PickupType::HealthyFood: return "HealthyFood";
    case PickupType::JunkFood: return "JunkFood";
    case PickupType::Battery: return "Battery";
    case PickupType::ExtraTime: return "ExtraTime";
    case PickupType::ScoreBonus: return "ScoreBonus";
    case PickupType::Skull: return "Skull";
    case PickupType::Bomb: return "Bomb";
    case PickupType::Medpack: return "Medpack";
    case PickupType::SpeedBoost: return "SpeedBoost";
    }
    return "Unknown";
}

void QuestPickupItem::Awake() {
    found_.clear();
    GetComponentsInChildren<Renderer>(found_);
    meshRenderers.clear();
    // Kept as references and checked at each use, since a renderer may be gone by the time the
    // item blinks.
    for (Renderer* r : found_) meshRenderers.emplace_back(r);
    found_.clear();
}

void QuestPickupItem::OnEnable() {
    isCollected = false;
    currentLifeTime = lifeTime;
    blinkTimer = 0.0f;
    // The current position becomes the centre of the motion, so the item must be placed before it
    // is activated.
    startPos = transform()->position();
    for (auto& r : meshRenderers)
        if (Renderer* rr = r.get()) rr->SetEnabled(true);
    if (!playerTransform) {
        if (GameObject* player = GameObject::FindWithTag("Player")) playerTransform = player->transform();
        else if (Camera* main = Camera::main()) playerTransform = main->transform();
    }
}

void QuestPickupItem::Hide() { gameObject()->SetActive(false); }

void QuestPickupItem::Update() {
    const float dt = Time::deltaTime();
    const float t = Time::time();
    if (moveSpeed > 0.0f) startPos += movementDirection * (moveSpeed * dt);
    transform()->Rotate(Vector3::up(), rotationSpeed * dt, Space::Self);
    // The bob is added to startPos, which carries the drift, and not to the current position;
    // otherwise the sine offsets would pile up from frame to frame.
    transform()->SetPosition(startPos + Vector3(0.0f, floatAmplitude * std::sin(t * floatFrequency), 0.0f));

    if (hasLifeTimer && !isCollected && !isHazard) {
        currentLifeTime -= dt;
        if (currentLifeTime <= blinkTime) {
            blinkTimer += dt;
            // With the default blinkTime of 3, the item toggles every 0.2 seconds from 3 seconds
            // left and every 0.1 seconds below 1.5.
            const float interval = currentLifeTime < blinkTime * 0.5f ? kFastBlinkInterval : kBlinkInterval;
            Renderer* first = meshRenderers.empty() ? nullptr : meshRenderers.front().get();
            if (blinkTimer >= interval && first) {
                // The first renderer decides for all of them, so the parts blink together even if
                // one had a different state.
                const bool on = !first->enabled();
                for (auto& r : meshRenderers)
                    if (Renderer* rr = r.get()) rr->SetEnabled(on);
                blinkTimer = 0.0f;
            }
        }
        if (currentLifeTime <= 0.0f) {
            Hide();
            return;
        }
    }
    if (isHazard && !isCollected) {
        // The dot product is the distance along the runner's facing direction. With the runner at
        // z 10 facing positive z, a hazard at z 4 gives -6 and is hidden, while one at z 6 gives
        // -4 and stays.
        if (const Transform* runner = playerTransform.get())
            if (Vector3::Dot(transform()->position() - runner->position(), runner->forward()) < kHazardPassedBy) Hide();
    }
}

void QuestPickupItem::OnTriggerEnter(Collider* other) {
    // The runner may touch with several colliders; only the first contact counts.
    if (isCollected || !other) return;
    GameObject* go = other->gameObject();
    const bool runner = other->CompareTag("Player") || go->name().find("Player") != std::string::npos ||
                        go->GetComponent<CharacterController>() != nullptr;
    if (runner) Collect();
}

void QuestPickupItem::Collect() {
    isCollected = true;
    // Outside a workout an item is only taken away: lives, the end of a game or a boost belong to a run.
    QuestGameManager* gm = QuestGameManager::Instance();
    if (gm && gm->IsGameActive()) {
        // The manager clamps the results: with the default value of 25, a battery gives 50 energy,
        // so 60 ends at 100. A skull at 20 energy brings it to 0, which costs a life and refills
        // it to 50. The score bonus uses scoreValue, and the speed boost ignores both fields.
        switch (type) {
        case PickupType::Water: gm->AddHydration(value); break;
        case PickupType::HealthyFood: gm->AddEnergy(value); break;
        case PickupType::JunkFood: gm->AddEnergy(-value); break;
        case PickupType::Battery: gm->AddEnergy(2.0f * value); break;
        case PickupType::ExtraTime: gm->AddTime(value); break;
        case PickupType::ScoreBonus: gm->AddScore(scoreValue); break;
        case PickupType::Skull: gm->AddEnergy(-value); break;
        case PickupType::Bomb: gm->AddEnergy(-value); break;
        case PickupType::Medpack: gm->AddEnergy(value); break;
        case PickupType::SpeedBoost: gm->ApplySpeedBoost(7.0f, 1.5f); break;
        }
    }
    // Counts items taken outside a workout as well.
    if (QuestPickupPool* p = ownerPool.get()) ++p->collectedTotal;
    Log::Info(std::string("[PICKUP] Collected: ") + TypeName(type));
    Hide();
}

} // namespace jv
