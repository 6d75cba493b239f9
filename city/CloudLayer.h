#pragma once
// One high cloud layer kept straight above the runner, re-tinted every few seconds from the sun and the
// ambient light, its cover drifting slowly along a noise curve; and a spinner for decorations.
#include <functional>
#include <vector>

#include "platform/math/Vector2.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"

namespace jv::clouds {

class QuestCloudManager final : public Component {
    JV_COMPONENT(QuestCloudManager)
public:
    Ref<Transform> playerTransform;
    std::function<GameObject*()> cloudPrefab; // builds the layer's model (the engine copies no objects)
    float skyHeight = 250.0f;
    float skyScale = 5.0f;
    bool randomizeAtStart = true;
    Vector2 speedRange{0.02f, 0.07f};
    Vector2 densityRange{1.2f, 2.2f};
    float skySpeed = 0.03f;
    float skyDensity = 1.55f;
    float syncInterval = 5.0f;
    bool evolvingSky = true;
    float evolveMinutes = 6.0f;

    void Start() override;
    void LateUpdate() override;

    static Light* FindSunInScene();
    void SetupClouds();
    Routine SyncEnvironment();

    GameObject* skyObj() const { return skyObj_.get(); }
    Material* skyMat() const { return skyMat_.get(); }
    const std::vector<Ref<Material>>& skyMats() const { return skyMats_; }
    Light* sunLight() const { return sunLight_.get(); }
    float baseDensity() const { return baseDensity_; }
    float noiseSeed() const { return noiseSeed_; }
    // The lowest and highest density written so far (for the host's report).
    float densityMin() const { return densityMin_; }
    float densityMax() const { return densityMax_; }

private:
    Ref<GameObject> skyObj_;
    Ref<Material> skyMat_;
    std::vector<Ref<Material>> skyMats_;
    Ref<Light> sunLight_;
    float baseDensity_ = 0.0f;
    float noiseSeed_ = 0.0f;
    float densityMin_ = 0.0f, densityMax_ = 0.0f;
};

class Rotateobject final : public Component {
    JV_COMPONENT(Rotateobject)
public:
    float speed = 0.0f; // degrees per second

    void Start() override;
    void Update() override;
};

// The cloud shader: unlit, alpha-blended, tinted by "_CloudColor", with "_Speed" and "_Density".
const Shader* HighCloudsShader();
// The layer's model: a wide shallow dome textured with fractal noise in the alpha.
GameObject* BuildCloudLayer();

} // namespace jv::clouds
