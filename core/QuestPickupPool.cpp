/*
 * Reuses a fixed set of pickup items instead of building new ones during a run. Awake builds them
 * hidden. Start looks up the runner's head and the walk nodes, and Update repeats whichever search
 * came up empty before it lets the timer call Spawn. Spawn draws a hidden item, has PickNode find
 * a place ahead, then positions, scales and shows it. An inactive item counts as free, so hiding
 * one returns it to the pool.
 */
#include "core/QuestPickupPool.h"

#include <algorithm>

#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/Random.h"
#include "world/city/PedestrianNode.h"

namespace jv {

JV_REGISTER_COMPONENT(QuestPickupPool);

namespace {
constexpr float kHazardDot = 0.2f;
constexpr float kRetry = 0.5f;
constexpr float kHoverHeight = 1.2f;
constexpr float kHazardSpeed = 5.0f;
constexpr float kBonusLife = 15.0f;
constexpr float kBonusBlink = 5.0f;

// Appends t itself, then its whole subtree depth first, each parent before its children.
void CollectTransforms(Transform* t, std::vector<Ref<Transform>>& out) {
    out.emplace_back(t);
    for (Transform* c : t->children()) CollectTransforms(c, out);
}
} // namespace

void QuestPickupPool::Awake() {
    if (!disableArcadePickups) BuildPool();
}

// Merges the bounds of all renderers into one box and takes its longest side; without renderers 1
// makes the target size act as the plain scale.
float QuestPickupPool::LargestDimension(GameObject* go) {
    std::vector<Renderer*> renderers; // once per item, while the pool is built
    go->GetComponentsInChildren<Renderer>(renderers, true);
    if (renderers.empty()) return 1.0f;
    Bounds b = renderers.front()->bounds();
    for (size_t i = 1; i < renderers.size(); ++i) b.Encapsulate(renderers[i]->bounds());
    const Vector3 s = b.size();
    return std::max({s.x, s.y, s.z});
}

// Templates are used in turn: 3 templates and a poolSize of 30 give 10 items each. A template that
// yields nothing is skipped, so the pool can end up smaller than poolSize. originalMaxDim and pool
// must grow together, because Spawn reads both with one index.
void QuestPickupPool::BuildPool() {
    if (pickupPrefabs.empty() || poolSize <= 0) return;
    pool.reserve(static_cast<size_t>(poolSize));
    originalMaxDim.reserve(static_cast<size_t>(poolSize));
    for (int i = 0; i < poolSize; ++i) {
        const PickupTemplate& make = pickupPrefabs[static_cast<size_t>(i) % pickupPrefabs.size()];
        if (!make) continue;
        GameObject* go = make();
        if (!go) continue;
        go->transform()->SetParent(transform(), false);
        QuestPickupItem* item = go->GetComponent<QuestPickupItem>();
        if (!item) item = go->AddComponent<QuestPickupItem>();
        item->ownerPool = this;
        const float dim = LargestDimension(go);
        // Spawn divides by this value, so a flat or empty item is stored as 1.
        originalMaxDim.push_back(dim <= 0.001f ? 1.0f : dim);
        go->SetActive(false);
        pool.emplace_back(item);
    }
}

void QuestPickupPool::Start() {
    if (disableArcadePickups) return;
    FindRunner();
    BuildNodeList();
}

// Tries the eye anchors first, then the main camera, then the tagged player. If none exists the
// reference stays null and Update searches again next frame.
void QuestPickupPool::FindRunner() {
    GameObject* head = GameObject::Find("CenterEyeAnchor");
    if (!head) head = GameObject::Find("LeftEyeAnchor");
    if (!head)
        if (Camera* main = Camera::main()) head = main->gameObject();
    if (!head) head = GameObject::FindWithTag("Player");
    playerTransform = head ? head->transform() : nullptr;
}

void QuestPickupPool::BuildNodeList() {
    allNodes.clear();
    containerNodes_.clear();
    std::vector<PedestrianNode*> nodes;
    FindObjectsOfType<PedestrianNode>(nodes);
    for (PedestrianNode* n : nodes) allNodes.emplace_back(n);
    size_t count = allNodes.size();
    if (count == 0)
        if (GameObject* container = GameObject::Find(nodeContainerName)) {
            CollectTransforms(container->transform(), containerNodes_);
            count = containerNodes_.size();
        }
    _validNodeCache.clear();
    _validNodeCache.reserve(count);
    // Stays false while no node is found, which makes Update rebuild the list every frame until
    // some appear.
    nodesInitialized = count > 0;
}

int QuestPickupPool::ShownCount() const {
    int n = 0;
    for (const auto& item : pool)
        if (item && item->gameObject()->activeSelf()) ++n;
    return n;
}

void QuestPickupPool::Update() {
    if (disableArcadePickups) return;
    if (!playerTransform) {
        FindRunner();
        return;
    }
    if (!nodesInitialized) {
        BuildNodeList();
        return;
    }
    if (pool.empty()) return;
    const float now = Time::time();
    // A failed attempt is repeated after half a second instead of costing a full interval.
    // nextSpawnTime starts at 0, so the first attempt comes as soon as runner and nodes are known.
    if (now >= nextSpawnTime)
        nextSpawnTime = now + (Spawn() ? Random::Range(spawnIntervalMin, spawnIntervalMax) : kRetry);
}

Transform* QuestPickupPool::PickNode(float minDist, float maxDist, float minDot) {
    const Transform* head = playerTransform.get();
    if (!head) return nullptr;
    const Vector3 from = head->position();
    const Vector3 forward = head->forward();
    _validNodeCache.clear();
    auto consider = [&](Transform* t, Vector3 p) {
        const Vector3 to = p - from;
        const float d = to.magnitude();
        if (d < minDist || d > maxDist || d <= 0.0f) return;
        if (Vector3::Dot(to / d, forward) > minDot) _validNodeCache.push_back(t);
    };
    if (!allNodes.empty()) {
        for (auto& ref : allNodes)
            if (PedestrianNode* n = ref.get()) consider(n->transform(), n->Position());
    } else {
        for (auto& ref : containerNodes_)
            if (Transform* t = ref.get()) consider(t, t->position());
    }
    if (_validNodeCache.empty()) return nullptr;
    Transform* pick = _validNodeCache[static_cast<size_t>(Random::Range(0, static_cast<int>(_validNodeCache.size())))];
    // The cache holds raw pointers, so it is emptied before nodes can be destroyed between picks.
    _validNodeCache.clear();
    return pick;
}

bool QuestPickupPool::Spawn() {
    int hidden = 0;
    for (const auto& item : pool)
        if (item && !item->gameObject()->activeSelf()) ++hidden;
    if (hidden == 0) return false;
    // Counts down over the hidden items only: with 3 hidden and choice 1, the first is passed and
    // the second taken.
    int choice = Random::Range(0, hidden);
    size_t index = 0;
    for (size_t i = 0; i < pool.size(); ++i) {
        if (!pool[i] || pool[i]->gameObject()->activeSelf()) continue;
        if (choice-- == 0) {
            index = i;
            break;
        }
    }
    QuestPickupItem* item = pool[index].get();
    const bool hazard = item->isHazard;
    Transform* node = hazard ? PickNode(hazardMinDist, hazardMaxDist, kHazardDot)
                             : PickNode(bonusMinDist, bonusMaxDist, spawnForwardDot);
    // Nothing on the item has changed yet, so it simply stays hidden and free.
    if (!node) return false;

    const Vector3 at = node->position();
    float ground = at.y;
    RaycastHit hit;
    // The ray starts 5 m above the node and ends 5 m below it. A surface steeper than about 45
    // degrees is not taken as ground, and the node's own height is kept.
    if (Physics::Raycast(at + Vector3(0.0f, 5.0f, 0.0f), Vector3::down(), hit, 10.0f, Physics::AllLayers,
                         QueryTriggerInteraction::Ignore) &&
        hit.normal.y > 0.7f)
        ground = hit.point.y;
    Transform* t = item->transform();
    t->SetPosition(Vector3(at.x, ground + kHoverHeight, at.z));

    const Transform* head = playerTransform.get();
    if (item->type == QuestPickupItem::PickupType::SpeedBoost && head) {
        Vector3 flat = head->forward();
        flat.y = 0.0f;
        // Looking almost straight up or down leaves no usable level direction, so world forward
        // replaces it.
        if (flat.magnitude() < 0.1f) flat = Vector3::forward();
        t->SetRotation(Quaternion::LookRotation(flat.normalized(), Vector3::up()));
        t->Rotate(Vector3(90.0f, 0.0f, 0.0f), Space::Self);
    }
    const float dim = index < originalMaxDim.size() ? originalMaxDim[index] : 1.0f;
    // With a built size of 2 m and a target of 0.5 m the scale becomes 0.25.
    const float s = (hazard ? hazardTargetSize : bonusTargetSize) / dim;
    t->SetLocalScale(Vector3(s, s, s));

    if (hazard) {
        if (head) {
            // The course is set once, level, towards where the head is at this moment.
            Vector3 toRunner = head->position() - t->position();
            toRunner.y = 0.0f;
            const float len = toRunner.magnitude();
            item->movementDirection = len > 0.0f ? toRunner / len : Vector3::zero();
            item->moveSpeed = kHazardSpeed;
            item->hasLifeTimer = false;
        }
    } else {
        item->moveSpeed = 0.0f;
        item->movementDirection = Vector3::zero();
        item->hasLifeTimer = true;
        item->lifeTime = kBonusLife;
        item->blinkTime = kBonusBlink;
    }
    // Shown last, so the item never appears with its previous place, size or motion.
    item->gameObject()->SetActive(true);
    ++shownTotal;
    return true;
}

} // namespace jv
