#pragma once
// One bird flock: anchors wander around the flock root, each bird flies forward at its own speed and turns,
// at a limited rate, toward its anchor plus its own offset plus a slow vertical wave common to the flock.
// A behaviour routine reshuffles targets, speeds and anchors every few seconds; an optional danger probe
// speeds the birds up near anything on a chosen layer. The root drifts by `globalVelocity`, set by its owner.
#include <functional>
#include <vector>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Engine.h"

namespace jv::birds {

// The flock's settings, as a scene would set them; a flock template is these plus a build function.
struct BoidFlockSettings {
    Vector2 behavioralCh{2.0f, 6.0f};
    bool debug = false;
    int flockNum = 2;
    int fragmentedFlock = 30;
    float fragmentedFlockYLimit = 0.5f;
    float migrationFrequency = 0.1f;
    float posChangeFrequency = 0.5f;
    float smoothChFrequency = 0.5f;
    std::function<GameObject*()> birdPref; // builds one bird (the engine copies no objects)
    int birdsNum = 10;
    float birdSpeed = 1.0f;
    int fragmentedBirds = 10;
    float fragmentedBirdsYLimit = 1.0f;
    float soaring = 0.5f;
    float verticalWawe = 20.0f;
    bool rotationClamp = false;
    float rotationClampValue = 50.0f;
    Vector2 scaleRandom{1.0f, 1.5f};
    bool danger = false;
    float dangerRadius = 15.0f;
    float dangerSpeed = 1.5f;
    float dangerSoaring = 0.5f;
    int dangerLayer = 0; // layer mask
};

class BoidFlock final : public Component, public BoidFlockSettings {
    JV_COMPONENT(BoidFlock)
public:
    Vector3 globalVelocity;

    void Awake() override;
    void LateUpdate() override;

    void InitializeIfNecessary();
    void ResetFlock(int count);
    void CreateFlock();
    void CreateBird();
    void FlocksMove();
    void BirdsMove();
    Routine BehavioralChange();
    Routine Danger();
    static Quaternion BirdsRotationClamp(Quaternion rotation, float rotationClampValue);

    // Read-outs.
    bool initializedFlag() const { return initialized; }
    const std::vector<Ref<Transform>>& birds() const { return birdsTransform; }
    const std::vector<Ref<Transform>>& anchors() const { return flocksTransform; }
    const std::vector<Vector3>& anchorTargets() const { return flockPos; }
    const std::vector<Vector3>& birdOffsets() const { return rdTargetPos; }
    float speedTarget(int i) const { return birdsSpeed[static_cast<size_t>(i)]; }
    float speedNow(int i) const { return birdsSpeedCur[static_cast<size_t>(i)]; }
    int anchorOf(int i) const { return curentFlock[static_cast<size_t>(i)]; }
    float dangerSpeedFactor() const { return dangerSpeedCh; }
    float dangerSoaringFactor() const { return dangerSoaringCh; }
    float waveTime() const { return timeTime; }
    // The vertical wave offset now (up x (V / 2 - ping-pong)).
    Vector3 WaveOffset() const;
    Transform* dangerMarker() const { return dangerTransform.get(); }

private:
    Vector3 AnchorTarget(Vector3 p) const;
    Vector3 BirdOffset() const;

    bool initialized = false;
    Ref<Transform> thisTransform;
    Ref<Transform> dangerTransform;
    int dangerBird = 0;
    std::vector<Ref<Transform>> birdsTransform;
    std::vector<Ref<Transform>> flocksTransform;
    std::vector<Vector3> rdTargetPos;
    std::vector<Vector3> flockPos;
    std::vector<Vector3> velFlocks;
    std::vector<float> birdsSpeed;
    std::vector<float> birdsSpeedCur;
    std::vector<float> spVelocity;
    std::vector<int> curentFlock;
    float dangerSpeedCh = 1.0f;   // 1 until a probe says otherwise
    float dangerSoaringCh = 1.0f;
    float timeTime = 0.0f;
};

// Builds a flock object ("BirdFlock") with these settings; it wakes (and builds its birds) at once.
BoidFlock* BuildFlock(const BoidFlockSettings& settings);

} // namespace jv::birds
