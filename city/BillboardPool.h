#pragma once
// Pooled prism billboards: anchors mark places on facades, the pool manager moves a fixed set of copies of
// one billboard model to the anchors near the runner every 0.12 s, and each copy turns its three-sided
// slats in a staggered wave every 5 to 7 s to bring the next image to the front. At rest a copy shows its
// front image on one flat quad.
#include <array>
#include <functional>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Statics.h"

namespace jv::billboard {

class BillboardPooledInstance;

class BillboardAnchor final : public Component {
    JV_COMPONENT(BillboardAnchor)
public:
    int adIndex = -1;
    float customViewDistance = 0.0f;
    bool isStreetFacing = true;
    Ref<BillboardPooledInstance> currentInstance;
    bool wantsFrameCalls() const override { return false; }
};

class BillboardPooledInstance final : public Component {
    JV_COMPONENT(BillboardPooledInstance)
public:
    std::vector<Ref<Light>> realTimeLights;
    float minDisplayInterval = 5.0f;
    float maxDisplayInterval = 7.0f;
    float slatTurnDuration = 0.5f;
    float slatStaggerDelay = 0.03f;

    void Awake() override;
    bool wantsFrameCalls() const override { return false; }

    void ActivateAt(BillboardAnchor* anchor, int adIdx1, int adIdx2, int adIdx3);
    void Deactivate();
    void SetFrustumVisible(bool visible);
    void SetRestingDisplay(bool resting, int adIdx);
    void ApplyTextureToSlot(int slotIndex, int adIndex);
    void InitParts();
    void EnsureFrontQuad();

    // Read-outs for the pool, the tests and the host.
    bool isFrustumVisible() const { return _isFrustumVisible; }
    bool isResting() const { return _isResting; }
    float currentBaseAngle() const { return _currentBaseAngle; }
    int slotTexIdx(int face) const { return face == 0 ? _currentSlot0TexIdx : face == 1 ? _currentSlot1TexIdx : _currentSlot2TexIdx; }
    int activeShowingAdIdx() const { return _activeShowingAdIdx; }
    BillboardAnchor* activeAnchor() const { return activeAnchor_.get(); }
    const std::vector<Ref<Transform>>& prismParts() const { return prismParts_; }
    const std::vector<Ref<MeshRenderer>>& adRenderers() const { return adRenderers_; }
    GameObject* frontQuad() const { return frontQuad_.get(); }
    MeshRenderer* frontQuadRenderer() const { return frontQuadRenderer_.get(); }
    // The frame renderer of that name ("Box", "Pole", "Billboard_Pooled_VR"), or null.
    Renderer* FrameRenderer(std::string_view name) const;
    int turnsDone() const { return turnsDone_; }

private:
    Routine PrismWaveRotationRoutine();
    void SetSlatAngles(float angle);

    std::vector<Ref<MeshRenderer>> adRenderers_;
    std::vector<Ref<Transform>> prismParts_;
    Ref<GameObject> frontQuad_;
    Ref<MeshRenderer> frontQuadRenderer_;
    Ref<BillboardAnchor> activeAnchor_;
    RoutineHandle _rotationRoutine;
    float _currentBaseAngle = 0.0f;
    int _currentSlot0TexIdx = -1;
    int _currentSlot1TexIdx = -1;
    int _currentSlot2TexIdx = -1;
    int _activeShowingAdIdx = -1;
    std::vector<Ref<Renderer>> _allInstanceRenderers;
    bool _isFrustumVisible = true;
    bool _isResting = true;
    bool fullApplyPending_ = false;
    int turnsDone_ = 0;
};

class BillboardPoolManager final : public Component {
    JV_COMPONENT(BillboardPoolManager)
public:
    // The model copied into the pool: a function that builds one copy (the engine copies no objects).
    using Template = std::function<GameObject*()>;

    Ref<Transform> playerTransform;
    Template billboardPrefab;
    float defaultViewDistance = 500.0f;
    float cullBehindMargin = 6.0f;
    float checkInterval = 0.12f;
    float fovDotThreshold = 0.35f;
    int poolSize = 16;
    std::vector<Ref<BillboardAnchor>> anchors;

    // Counters for the host's report: copies in place (now and at most), in-view copies found without
    // their frame at a pass, completed turns of all copies.
    struct Stats {
        int activeMax = 0;
        long framesOffInView = 0;
        long turns = 0;
    };
    Stats stats;

    static BillboardPoolManager* Instance() { return instance_.get().get(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    bool wantsFrameCalls() const override { return false; }

    int GetNextRandomAdIndex(int avoidA, int avoidB);
    void GetRandomAdTriplet(int& idx1, int& idx2, int& idx3);
    void RefreshAnchorsFromScene();
    void UpdateBillboardCulling();

    const std::vector<Ref<BillboardPooledInstance>>& pool() const { return _pool; }
    int lastFrontAdIndex() const { return _lastFrontAdIndex; }
    int recentCount() const { return recentCount_; }
    int recentAt(int i) const { return _recentAdIndices[static_cast<size_t>((recentHead_ + i) % kRecentCapacity)]; }
    int ActiveCount() const;

private:
    Routine PassRoutine();
    void FindPlayer();
    void EnforceLayers();

    std::vector<Ref<BillboardPooledInstance>> _pool;
    Ref<GameObject> _poolContainer;
    // Recently chosen images, oldest first: a ring, as it never holds more than six.
    static constexpr int kRecentCapacity = 8;
    std::array<int, kRecentCapacity> _recentAdIndices{};
    int recentHead_ = 0;
    int recentCount_ = 0;
    int _lastFrontAdIndex = -1;
    Ref<Transform> _cachedCamTransform;
    Ref<Camera> _cachedCamera;
    bool duplicate_ = false;
    static inline EngineStatic<Ref<BillboardPoolManager>> instance_;
};

// The "Buildings" layer, or 11 when the scene names none.
int BuildingsLayer();

} // namespace jv::billboard
