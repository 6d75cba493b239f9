/*
 * Shows advertising boards at many anchors with a fixed set of reusable copies. The manager's
 * Awake builds the copies switched off, Start gathers the anchors, and a repeating pass then lends
 * a free copy to each anchor that comes near, hides copies that are out of view and takes back
 * those left behind. A lent copy runs its own routine: it rests behind a single flat quad, turns
 * its slats in a wave, then loads a new image onto a hidden face. An inactive game object marks a
 * copy as free, and images are passed around as indices into the ad manager's list.
 */
#include "city/BillboardPool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "city/BillboardAdManager.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMask.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Primitives.h"
#include "platform/scene/Random.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"

namespace jv::billboard {

JV_REGISTER_COMPONENT(BillboardAnchor);
JV_REGISTER_COMPONENT(BillboardPooledInstance);
JV_REGISTER_COMPONENT(BillboardPoolManager);

namespace {

// One block per face and one for the quad, shared by every copy: renderers keep copies of what they get.
struct SharedBlocks {
    MaterialPropertyBlock face0, face1, face2, quad;
};
EngineStatic<std::shared_ptr<SharedBlocks>> g_blocks;

int MainTexId() {
    static const int id = Shader::PropertyToID("_MainTex");
    return id;
}

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

void CollectRenderers(Transform* t, std::vector<Ref<Renderer>>& out) {
    // Destroyed components can still be listed on the object, hence the alive test.
    for (auto& c : t->gameObject()->components())
        if (auto* r = dynamic_cast<Renderer*>(c.get()); r && r->alive()) out.emplace_back(r);
    for (Transform* ch : t->children()) CollectRenderers(ch, out);
}

void CollectSlats(Transform* t, std::vector<Transform*>& out) {
    for (Transform* ch : t->children()) {
        if (StartsWith(ch->gameObject()->name(), "AdvertisementPart")) out.push_back(ch);
        CollectSlats(ch, out);
    }
}

void LightsBelow(Transform* t, std::vector<Light*>& out) {
    if (auto* l = t->gameObject()->GetComponent<Light>()) out.push_back(l);
    for (Transform* ch : t->children()) LightsBelow(ch, out);
}

// Gives a unit heading on the ground plane. A vector with less than about 0.032 of horizontal
// length, such as a camera looking straight down, has no usable heading and yields the fallback.
Vector3 Flat(Vector3 v, Vector3 fallback) {
    v.y = 0.0f;
    float m = v.magnitude();
    return m < std::sqrt(0.001f) ? fallback : v / m;
}

Camera* FirstCameraBelow(Transform* t) {
    return t ? t->gameObject()->GetComponentInChildren<Camera>() : nullptr;
}

} // namespace

int BuildingsLayer() {
    int l = LayerMask::NameToLayer("Buildings");
    // Layer 11 is used when the project defines no layer of that name.
    return l >= 0 ? l : 11;
}

// ---- the pooled copy ----

void BillboardPooledInstance::Awake() {
    if (!g_blocks.get()) g_blocks = std::make_shared<SharedBlocks>();
    std::vector<Light*> lights;
    // Lights listed by hand take precedence; only an empty list makes the copy search its own
    // hierarchy.
    if (realTimeLights.empty()) LightsBelow(transform(), lights);
    else
        for (auto& l : realTimeLights)
            if (l) lights.push_back(l.get());
    for (Light* l : lights) l->SetEnabled(false);
    InitParts();
}

void BillboardPooledInstance::InitParts() {
    gameObject()->SetLayerRecursively(BuildingsLayer());
    std::vector<Transform*> slats;
    CollectSlats(transform(), slats);
    // The wave runs by list position, so sorting by x makes it travel from -x to +x whatever the
    // order of the children. The stable sort keeps equal positions in hierarchy order.
    std::stable_sort(slats.begin(), slats.end(),
                     [](Transform* a, Transform* b) { return a->localPosition().x < b->localPosition().x; });
    prismParts_.clear();
    adRenderers_.clear();
    for (Transform* s : slats) {
        prismParts_.emplace_back(s);
        if (auto* r = s->gameObject()->GetComponent<MeshRenderer>()) adRenderers_.emplace_back(r);
    }
    // This call sits between two steps it depends on: the quad borrows its material from
    // adRenderers_, filled above, and its renderer must exist before the full list is collected,
    // or hiding the copy would miss it.
    EnsureFrontQuad();
    _allInstanceRenderers.clear();
    CollectRenderers(transform(), _allInstanceRenderers);
}

void BillboardPooledInstance::EnsureFrontQuad() {
    if (frontQuad_ && frontQuadRenderer_) return;
    if (Transform* q = transform()->Find("_FrontQuad")) {
        frontQuad_ = q->gameObject();
        frontQuadRenderer_ = q->gameObject()->GetComponent<MeshRenderer>();
        return;
    }
    GameObject* q = Primitives::Create(PrimitiveType::Quad, true);
    q->SetName("_FrontQuad");
    q->transform()->SetParent(transform(), false);
    // Height, width and centre repeat the model's kBoardCentreY, kBoardWidth and kBoardHeight; if
    // the board changes size, these must follow.
    q->transform()->SetLocalPositionAndRotation({0.0f, 4.01f, 0.115f}, Quaternion::Euler(0.0f, 180.0f, 0.0f));
    q->transform()->SetLocalScale({6.45f, 3.82f, 1.0f});
    // Removed at once rather than at the end of the frame, so the quad does not take part in
    // physics in between.
    if (auto* c = q->GetComponent<Collider>()) Object::DestroyImmediate(c);
    auto* r = q->GetComponent<MeshRenderer>();
    // Material 1 belongs to face 1, the one in front at angle 0. The count test makes sure that it
    // exists.
    if (!adRenderers_.empty() && adRenderers_[0] && adRenderers_[0]->materialCount() > 1)
        r->SetSharedMaterial(adRenderers_[0]->sharedMaterials()[1].get());
    q->SetLayer(BuildingsLayer());
    frontQuad_ = q;
    frontQuadRenderer_ = r;
}

Renderer* BillboardPooledInstance::FrameRenderer(std::string_view name) const {
    for (const Ref<Renderer>& r : _allInstanceRenderers)
        if (r && r->gameObject()->name() == name) return r.get();
    return nullptr;
}

void BillboardPooledInstance::SetSlatAngles(float angle) {
    const Quaternion q = Quaternion::Euler(0.0f, angle, 0.0f);
    for (const Ref<Transform>& p : prismParts_)
        if (p) p->SetLocalRotation(q);
}

void BillboardPooledInstance::ActivateAt(BillboardAnchor* anchor, int adIdx1, int adIdx2, int adIdx3) {
    activeAnchor_ = anchor;
    if (anchor) {
        Transform* at = anchor->transform();
        transform()->SetPositionAndRotation(at->position(), at->rotation());
        transform()->SetLocalScale(at->localScale());
    }
    gameObject()->SetLayerRecursively(BuildingsLayer());
    // Covers a copy whose slats have not been collected yet.
    if (prismParts_.empty()) InitParts();
    _currentBaseAngle = 0.0f;
    SetSlatAngles(0.0f);
    // The first image goes to slot 1 because that face is in front at angle 0; slot 0 follows at
    // 120 degrees and slot 2 at 240.
    _currentSlot1TexIdx = adIdx1;
    _currentSlot0TexIdx = adIdx2;
    _currentSlot2TexIdx = adIdx3;
    _activeShowingAdIdx = adIdx1;
    ApplyTextureToSlot(1, adIdx1);
    ApplyTextureToSlot(0, adIdx2);
    ApplyTextureToSlot(2, adIdx3);
    _isFrustumVisible = true;
    _isResting = true;
    SetRestingDisplay(true, adIdx1);
    // A copy freed while hidden has every renderer off: its next visibility call must set them all.
    fullApplyPending_ = true;
    gameObject()->SetActive(true);
    // An earlier routine is stopped first, otherwise two would turn the same slats. The new one
    // starts only once the object is active.
    if (_rotationRoutine) StopRoutine(_rotationRoutine);
    _rotationRoutine = StartRoutine(PrismWaveRotationRoutine());
}

// Returns the copy to the free state and also puts new copies into it. The anchor's own
// currentInstance is not touched, so the caller must clear it.
void BillboardPooledInstance::Deactivate() {
    if (_rotationRoutine) StopRoutine(_rotationRoutine);
    _rotationRoutine = {};
    activeAnchor_ = nullptr;
    _isFrustumVisible = true;
    _isResting = true;
    gameObject()->SetActive(false);
}

void BillboardPooledInstance::ApplyTextureToSlot(int slotIndex, int adIndex) {
    if (adRenderers_.empty()) InitParts();
    BillboardAdManager* ads = BillboardAdManager::Instance();
    Texture2D* img = ads ? ads->GetAdTexture(adIndex) : nullptr;
    // With no manager or no image, the face keeps what it showed before.
    if (!img) return;
    SharedBlocks& b = *g_blocks.get();
    MaterialPropertyBlock& block = slotIndex == 0 ? b.face0 : slotIndex == 1 ? b.face1 : b.face2;
    for (const Ref<MeshRenderer>& r : adRenderers_) {
        if (!r) continue;
        // Reading the slot's block, changing one texture and writing it back keeps the slot's
        // other properties. Because the image lives in the block and not in the material, copies
        // sharing a material can show different images.
        r->GetPropertyBlock(block, slotIndex);
        block.SetTexture(MainTexId(), img);
        r->SetPropertyBlock(block, slotIndex);
    }
}

void BillboardPooledInstance::SetRestingDisplay(bool resting, int adIdx) {
    _isResting = resting;
    EnsureFrontQuad();
    if (!resting) {
        if (frontQuad_) frontQuad_->SetActive(false);
        // A turn may begin while the copy is out of view; the slats then stay off until it is seen
        // again.
        for (const Ref<MeshRenderer>& r : adRenderers_)
            if (r) r->SetEnabled(_isFrustumVisible);
        return;
    }
    BillboardAdManager* ads = BillboardAdManager::Instance();
    // A negative index, like a missing image, leaves the quad's picture as it was.
    if (adIdx >= 0 && ads && frontQuadRenderer_) {
        if (Texture2D* img = ads->GetAdTexture(adIdx)) {
            MaterialPropertyBlock& quad = g_blocks.get()->quad;
            frontQuadRenderer_->GetPropertyBlock(quad);
            quad.SetTexture(MainTexId(), img);
            frontQuadRenderer_->SetPropertyBlock(quad);
        }
    }
    if (frontQuad_) frontQuad_->SetActive(_isFrustumVisible);
    if (frontQuadRenderer_) frontQuadRenderer_->SetEnabled(_isFrustumVisible);
    // At rest the quad replaces all the slats, so one rectangle is drawn instead of twelve prisms.
    for (const Ref<MeshRenderer>& r : adRenderers_)
        if (r) r->SetEnabled(false);
}

void BillboardPooledInstance::SetFrustumVisible(bool visible) {
    // The pass calls this each time for every lent copy, so an unchanged state returns early,
    // unless ActivateAt has asked for a full update.
    if (visible == _isFrustumVisible && !fullApplyPending_) return;
    fullApplyPending_ = false;
    _isFrustumVisible = visible;
    if (visible) {
        SetRestingDisplay(_isResting, _activeShowingAdIdx);
        // Only the fixed parts are switched on by name. SetRestingDisplay has already chosen
        // between quad and slats, and enabling every renderer would show both at once.
        for (const Ref<Renderer>& r : _allInstanceRenderers) {
            if (!r) continue;
            const std::string& n = r->gameObject()->name();
            if (n == "Box" || n == "Pole" || n == "Billboard_Pooled_VR") r->SetEnabled(true);
        }
    } else {
        for (const Ref<Renderer>& r : _allInstanceRenderers)
            if (r) r->SetEnabled(false);
    }
}

// Runs until stopped, one turn of 120 degrees per round. Each wait is drawn at random, so boards
// lent in the same pass drift apart.
Routine BillboardPooledInstance::PrismWaveRotationRoutine() {
    for (;;) {
        const int count = static_cast<int>(prismParts_.size());
        SetRestingDisplay(true, _activeShowingAdIdx);
        co_await WaitForSeconds(Random::Range(minDisplayInterval, maxDisplayInterval));

        SetRestingDisplay(false, -1);
        const float s = _currentBaseAngle;
        const float t = s + 120.0f;
        // The last slat starts count - 1 delays after the first. With a duration of 1 s, a delay
        // of 0.1 s and 12 slats, the wave takes 2.1 s.
        const float total = slatTurnDuration + slatStaggerDelay * static_cast<float>(count - 1);
        float elapsed = 0.0f;
        while (elapsed < total) {
            elapsed += Time::deltaTime();
            for (int i = 0; i < count; ++i) {
                const Ref<Transform>& p = prismParts_[static_cast<size_t>(i)];
                if (!p) continue;
                // Each slat has its own clock, negative until its turn comes. The cosine eases
                // both ends: a quarter of the way through the slat has turned about 17.6 degrees,
                // halfway 60.
                const float b = elapsed - slatStaggerDelay * static_cast<float>(i);
                float a;
                if (b <= 0.0f) a = s;
                else if (b >= slatTurnDuration) a = t;
                else a = s + (t - s) * (1.0f - std::cos(Mathf::PI * b / slatTurnDuration)) * 0.5f;
                p->SetLocalRotation(Quaternion::Euler(0.0f, a, 0.0f));
            }
            co_await NextFrame();
        }
        // Wrapping keeps the base at 0, 120 or 240: 240 + 120 becomes 0. Setting all the slats
        // again removes what the last frame left short.
        _currentBaseAngle = std::fmod(t, 360.0f);
        SetSlatAngles(_currentBaseAngle);

        BillboardPoolManager* pool = BillboardPoolManager::Instance();
        // Rounded because the angle is a float; a value just under 360 then still counts as the
        // full circle.
        const int base = static_cast<int>(std::nearbyint(_currentBaseAngle));
        // In each case the face now in front supplies the resting image, and the face due next is
        // reloaded while turned away. At 0 slot 1 shows and slot 0 is renewed; at 120 slot 0 shows
        // and slot 2 is renewed; at 240 slot 2 shows and slot 1 is renewed. The new index tries to
        // avoid the images on the other two faces.
        if (base == 0 || base == 360) {
            _activeShowingAdIdx = _currentSlot1TexIdx;
            if (pool) {
                _currentSlot0TexIdx = pool->GetNextRandomAdIndex(_currentSlot1TexIdx, _currentSlot2TexIdx);
                ApplyTextureToSlot(0, _currentSlot0TexIdx);
            }
        } else if (base == 120) {
            _activeShowingAdIdx = _currentSlot0TexIdx;
            if (pool) {
                _currentSlot2TexIdx = pool->GetNextRandomAdIndex(_currentSlot0TexIdx, _currentSlot1TexIdx);
                ApplyTextureToSlot(2, _currentSlot2TexIdx);
            }
        } else if (base == 240) {
            _activeShowingAdIdx = _currentSlot2TexIdx;
            if (pool) {
                _currentSlot1TexIdx = pool->GetNextRandomAdIndex(_currentSlot2TexIdx, _currentSlot0TexIdx);
                ApplyTextureToSlot(1, _currentSlot1TexIdx);
            }
        }
        ++turnsDone_;
        if (pool) ++pool->stats.turns;
    }
}

// ---- the pool manager ----

void BillboardPoolManager::Awake() {
    if (instance_.get() && instance_.get().get() != this) {
        // Destruction is not immediate, so Start can still run on the duplicate; this flag stops
        // it there.
        duplicate_ = true;
        Object::Destroy(gameObject());
        return;
    }
    instance_ = Ref<BillboardPoolManager>(this);

    std::vector<BillboardAnchor*> all;
    FindObjectsOfType(all, true);
    for (BillboardAnchor* a : all) {
        // Previews are gathered first and destroyed afterwards, so the child list is not changed
        // while it is being walked.
        std::vector<Transform*> previews;
        for (Transform* c : a->transform()->children())
            if (StartsWith(c->gameObject()->name(), "_BillboardPreview")) previews.push_back(c);
        for (Transform* c : previews) Object::Destroy(c->gameObject());
    }
    if (!playerTransform) FindPlayer();

    if (!billboardPrefab) {
        Log::Warning("[BillboardPoolManager] Nessun billboardPrefab assegnato!");
        return;
    }
    // The pool never has a size below 16: 15 becomes 16, while 20 stays.
    if (poolSize <= 15) poolSize = 16;
    GameObject* container = GameObject::Create("[Billboard_Pool_Container]");
    container->transform()->SetParent(transform(), false);
    _poolContainer = container;
    const int layer = BuildingsLayer();
    for (int i = 0; i < poolSize; ++i) {
        GameObject* copy = billboardPrefab();
        if (!copy) continue;
        copy->transform()->SetParent(container->transform(), false);
        copy->SetName(Format("Billboard_Instance_{0:00}", i));
        copy->SetLayerRecursively(layer);
        auto* inst = copy->GetComponent<BillboardPooledInstance>();
        if (!inst) inst = copy->AddComponent<BillboardPooledInstance>();
        // Switched off before it joins the pool, since an active copy would count as taken.
        inst->Deactivate();
        _pool.emplace_back(inst);
    }
}

void BillboardPoolManager::OnDestroy() {
    // A duplicate being destroyed must not unregister the manager that is in use.
    if (instance_.get().get() == this) instance_ = Ref<BillboardPoolManager>();
}

void BillboardPoolManager::FindPlayer() {
    if (GameObject* player = GameObject::FindWithTag("Player")) {
        // A camera below the player is preferred to the player's own transform, as its heading is
        // the one being looked along.
        Camera* cam = player->GetComponentInChildren<Camera>();
        playerTransform = cam ? cam->transform() : player->transform();
    } else if (Camera* main = Camera::main()) {
        playerTransform = main->transform();
    }
}

void BillboardPoolManager::EnforceLayers() {
    const int layer = BuildingsLayer();
    for (const Ref<BillboardAnchor>& a : anchors) {
        if (!a) continue;
        a->gameObject()->SetLayer(layer);
        // Zero makes the pass use defaultViewDistance, so a distance set on an anchor before this
        // call is lost.
        a->customViewDistance = 0.0f;
    }
    for (const Ref<BillboardPooledInstance>& p : _pool)
        if (p) p->gameObject()->SetLayerRecursively(layer);
}

void BillboardPoolManager::Start() {
    if (duplicate_) return;
    // A list filled beforehand is respected; the scene is searched only when it is empty.
    if (anchors.empty()) {
        std::vector<BillboardAnchor*> all;
        FindObjectsOfType(all, false);
        for (BillboardAnchor* a : all) anchors.emplace_back(a);
    }
    EnforceLayers();
    StartRoutine(PassRoutine());
}

void BillboardPoolManager::RefreshAnchorsFromScene() {
    // Unlike Start, this replaces the list in every case. The link to a lent copy lives on the
    // anchor, so an anchor found again keeps its board.
    anchors.clear();
    std::vector<BillboardAnchor*> all;
    FindObjectsOfType(all, false);
    for (BillboardAnchor* a : all) anchors.emplace_back(a);
    EnforceLayers();
    Log::Info(Format("[BillboardPoolManager] Sincronizzate {0} ancore presenti nella scena.", static_cast<int>(anchors.size())));
}

Routine BillboardPoolManager::PassRoutine() {
    for (;;) {
        co_await WaitForSeconds(checkInterval);
        // The player may appear later or be replaced, so the search is repeated on each pass until
        // it succeeds.
        if (!playerTransform) {
            FindPlayer();
            if (!playerTransform) continue;
        }
        UpdateBillboardCulling();
    }
}

int BillboardPoolManager::ActiveCount() const {
    int n = 0;
    for (const Ref<BillboardPooledInstance>& p : _pool)
        if (p && p->gameObject()->activeSelf()) ++n;
    return n;
}

void BillboardPoolManager::UpdateBillboardCulling() {
    Transform* camT = _cachedCamTransform.get();
    // The viewpoint is looked up only when the cached one is gone: main camera, then a camera
    // below the player, then the player, and last the manager itself.
    if (!camT) {
        Camera* cam = Camera::main();
        if (!cam) cam = FirstCameraBelow(playerTransform.get());
        if (cam) {
            _cachedCamera = cam;
            camT = cam->transform();
        } else {
            camT = playerTransform ? playerTransform.get() : transform();
        }
        _cachedCamTransform = camT;
    }
    Camera* cam = _cachedCamera.get();
    const Vector3 P = camT->position();
    const Vector3 Fc = Flat(camT->forward(), Vector3::forward());
    const Vector3 Fp = playerTransform ? Flat(playerTransform->forward(), Vector3::forward()) : Fc;

    const size_t n = anchors.size();
    // The second bound covers a list that shrinks during the pass; anchors added meanwhile wait
    // for the next one.
    for (size_t k = 0; k < n && k < anchors.size(); ++k) {
        BillboardAnchor* a = anchors[k].get();
        if (!a) continue;
        const Vector3 ap = a->transform()->position();
        const Vector3 D{ap.x - P.x, 0.0f, ap.z - P.z};
        const float dist = D.magnitude();
        // Standing on the anchor leaves no direction to normalise; the camera's heading is used,
        // which makes facing 1.
        const Vector3 dir = dist <= 0.001f ? Fc : D / dist;
        // facing is a cosine from -1 to 1 against the camera's heading, while ahead is a signed
        // distance along the player's.
        const float facing = Vector3::Dot(Fc, dir);
        const float ahead = Vector3::Dot(Fp, D);
        const float V = a->customViewDistance > 0.0f ? a->customViewDistance : defaultViewDistance;

        bool inView;
        if (cam) {
            // The point tested is 4 above the anchor, close to the board's centre at 4.01. The
            // margin of 0.15 on each side of the screen keeps a board on while its centre is just
            // outside.
            const Vector3 vp = cam->WorldToViewportPoint(ap + Vector3{0.0f, 4.0f, 0.0f});
            inView = vp.z > 0.0f && vp.x >= -0.15f && vp.x <= 1.15f && vp.y >= -0.15f && vp.y <= 1.15f;
        } else {
            inView = facing >= fovDotThreshold && ahead >= -2.0f;
        }

        if (BillboardPooledInstance* inst = a->currentInstance.get()) {
            inst->SetFrustumVisible(inView);
            // A diagnostic: the frame should be on after the call above, so each pass that finds
            // it off is counted.
            if (inView) {
                Renderer* box = inst->FrameRenderer("Box");
                if (box && !box->enabled()) ++stats.framesOffInView;
            }
            // The extra 35 keeps a board at the edge from flickering: with V at 100 it is lent
            // within 100 and taken back beyond 135. One behind the player is taken back only if
            // the camera is turned away from it too.
            if (dist > V + 35.0f || (ahead < -cullBehindMargin && facing < 0.2f)) {
                inst->Deactivate();
                a->currentInstance = nullptr;
            }
            continue;
        }
        // Squared distances give the same comparison as dist against V.
        if (dist * dist > V * V || ahead < -cullBehindMargin) continue;
        BillboardPooledInstance* free = nullptr;
        for (const Ref<BillboardPooledInstance>& p : _pool)
            if (p && !p->gameObject()->activeSelf()) {
                free = p.get();
                break;
            }
        // With all copies lent out, the anchor simply waits for a later pass. Anchors are served
        // in list order, not by distance.
        if (!free) continue;
        int i1, i2, i3;
        // A negative index means three random images. A fixed one pins only the first image; the
        // other two are random and later turns replace it as well.
        if (a->adIndex < 0) {
            GetRandomAdTriplet(i1, i2, i3);
        } else {
            i1 = a->adIndex;
            i2 = GetNextRandomAdIndex(a->adIndex, -1);
            i3 = GetNextRandomAdIndex(a->adIndex, i2);
        }
        free->ActivateAt(a, i1, i2, i3);
        // This takes full effect even if inView matches the stored flag, because ActivateAt has
        // just requested it.
        free->SetFrustumVisible(inView);
        a->currentInstance = free;
    }
    stats.activeMax = std::max(stats.activeMax, ActiveCount());
}

int BillboardPoolManager::GetNextRandomAdIndex(int avoidA, int avoidB) {
    BillboardAdManager* ads = BillboardAdManager::Instance();
    const int n = ads ? ads->AdCount() : 0;
    // With no choice to make, nothing is recorded as recent.
    if (n <= 1) return 0;
    auto recent = [&](int v) {
        for (int i = 0; i < recentCount_; ++i)
            if (recentAt(i) == v) return true;
        return false;
    };
    int idx = Random::Range(0, n);
    // Twenty redraws at most, then the last draw is accepted. With two images and both to be
    // avoided no draw can pass, and the loop would otherwise not end.
    for (int tries = 0; tries < 20 && (idx == avoidA || idx == avoidB || idx == _lastFrontAdIndex || recent(idx)); ++tries)
        idx = Random::Range(0, n);
    _lastFrontAdIndex = idx;
    _recentAdIndices[static_cast<size_t>((recentHead_ + recentCount_) % kRecentCapacity)] = idx;
    ++recentCount_;
    // The history holds at most six indices and always fewer than there are images, so at least
    // one is not recent: 8 images keep 6, 3 images keep 2. Moving the head forward drops the
    // oldest.
    const int keep = std::min(n - 1, 6);
    while (recentCount_ > keep) {
        recentHead_ = (recentHead_ + 1) % kRecentCapacity;
        --recentCount_;
    }
    return idx;
}

void BillboardPoolManager::GetRandomAdTriplet(int& idx1, int& idx2, int& idx3) {
    // Each draw also enters the history, so the order matters: the second avoids the first, and
    // the third avoids both.
    idx1 = GetNextRandomAdIndex(-1, -1);
    idx2 = GetNextRandomAdIndex(idx1, -1);
    idx3 = GetNextRandomAdIndex(idx1, idx2);
}

} // namespace jv::billboard
