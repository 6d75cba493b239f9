/*
 * Makes the cloud layer's shader, texture, material and dome in code, and runs the manager that
 * hangs one such layer over the player. The manager's Start settles speed and density first, then
 * builds the layer, and last starts the routine that rewrites tint and density on the layer's own
 * materials at each interval. LateUpdate only moves the layer. The spinner is independent of all
 * this.
 */
#include "city/CloudLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture.h"
#include "platform/scene/Random.h"
#include "platform/scene/Statics.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"

namespace jv::clouds {

JV_REGISTER_COMPONENT(QuestCloudManager);
JV_REGISTER_COMPONENT(Rotateobject);

namespace {

int Id(const char* n) { return Shader::PropertyToID(n); }

// Registers the shader during static initialisation, before a layer is built. The function-local
// static inside makes the order against other callers irrelevant.
const bool g_shader = (HighCloudsShader(), true);

} // namespace

const Shader* HighCloudsShader() {
    static const Shader* s = [] {
        ShaderDesc d;
        d.name = "Jorvane/HighClouds";
        d.lighting = ShaderLighting::Unlit;
        d.blend = ShaderBlend::Alpha;
        d.renderQueue = RenderQueue::Transparent;
        d.properties = {{"_MainTex", ShaderPropertyType::Texture, {}},
                        {"_CloudColor", ShaderPropertyType::Color, Vector4(1.0f, 1.0f, 1.0f, 0.4f)},
                        {"_Speed", ShaderPropertyType::Float, Vector4(0.03f, 0, 0, 0)},
                        {"_Density", ShaderPropertyType::Float, Vector4(1.55f, 0, 0, 0)}};
        d.tintProperty = "_CloudColor";
        return Shader::Register(std::move(d));
    }();
    return s;
}

GameObject* BuildCloudLayer() {
    // Texture: white, with fractal gradient noise shaped into soft patches in the alpha; tiles seamlessly
    // enough at 4 repeats across the dome.
    constexpr int kSize = 128;
    static EngineStatic<Ref<Texture2D>> tex;
    static EngineStatic<Ref<Material>> mat;
    static EngineStatic<Ref<Mesh>> mesh;
    // The texture stands for all three assets, which are made together on the first call. Later
    // calls create only a new object that shares them.
    if (!tex.get()) {
        Texture2D* t = Texture2D::Create(kSize, kSize, TextureFormat::RGBA32, true);
        t->SetName("Tex_HighClouds");
        std::vector<Color> px(static_cast<size_t>(kSize) * kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Fractal noise made to tile: four shifted copies blended by position, so the texture
                // repeats across the dome without seams.
                auto fbm = [](float fx, float fy) {
                    // The first octave spans 3 noise cells across the texture, and the next ones
                    // 6, 12 and 24 at half the strength each time.
                    float n = 0.0f, amp = 0.5f, f = 3.0f / kSize;
                    for (int o = 0; o < 4; ++o) {
                        n += amp * Mathf::PerlinNoise(17.3f + fx * f, 5.1f + fy * f);
                        amp *= 0.5f;
                        f *= 2.0f;
                    }
                    return n;
                };
                const float S = kSize, u = static_cast<float>(x), w = static_cast<float>(y);
                // The four weights add up to S * S. At u = 0 only the unshifted copies count;
                // towards u = S the copies shifted by S take over and reach the same noise
                // position, so the left and right edges meet. The same holds for w.
                const float n = (fbm(u, w) * (S - u) * (S - w) + fbm(u - S, w) * u * (S - w) + fbm(u - S, w - S) * u * w +
                                 fbm(u, w - S) * (S - u) * w) / (S * S);
                // Noise below 0.42 is clear sky and above about 0.73 full cloud. The smooth step
                // below softens the edges: n = 0.5 gives a = 0.256 and an alpha of about 0.16.
                const float a = Mathf::Clamp01((n - 0.42f) * 3.2f);
                px[static_cast<size_t>(y) * kSize + x] = Color(1.0f, 1.0f, 1.0f, a * a * (3.0f - 2.0f * a));
            }
        t->SetPixels(px);
        t->Apply();
        tex = Ref<Texture2D>(t);
        Material* m = Material::Create(HighCloudsShader(), "M_HighClouds");
        m->SetMainTexture(t);
        mat = Ref<Material>(m);
        // A dome 300 m across and 12 m high at scale 1, seen from below: rings of a spherical cap.
        std::vector<Vector3> v;
        std::vector<Vector2> uv;
        std::vector<int> tri;
        constexpr int kRings = 8, kSegs = 32;
        constexpr float kRadius = 150.0f, kRise = 12.0f;
        v.push_back({0, kRise, 0});
        uv.push_back({0.5f * 4.0f, 0.5f * 4.0f});
        for (int r = 1; r <= kRings; ++r) {
            const float u = static_cast<float>(r) / kRings;
            // The height falls with the square of the radius: ring 4 of 8 lies at 75 m and 9 m up,
            // the rim at 150 m and 0.
            const float rad = kRadius * u, y = kRise * (1.0f - u * u);
            for (int s = 0; s < kSegs; ++s) {
                const float a = 2.0f * Mathf::PI * s / kSegs;
                const Vector3 p{rad * std::cos(a), y, rad * std::sin(a)};
                v.push_back(p);
                uv.push_back({(p.x / (2.0f * kRadius) + 0.5f) * 4.0f, (p.z / (2.0f * kRadius) + 0.5f) * 4.0f});
            }
        }
        // Vertex 0 is the top, so ring 1 starts at 1 and ring 2 at 33. Segment 32 wraps to 0,
        // which closes the dome without a second row of vertices.
        auto ring = [](int r, int s) { return 1 + (r - 1) * kSegs + (s % kSegs); };
        for (int s = 0; s < kSegs; ++s) tri.insert(tri.end(), {0, ring(1, s + 1), ring(1, s)});
        for (int r = 1; r < kRings; ++r)
            for (int s = 0; s < kSegs; ++s)
                tri.insert(tri.end(), {ring(r, s), ring(r, s + 1), ring(r + 1, s), ring(r, s + 1), ring(r + 1, s + 1), ring(r + 1, s)});
        Mesh* m2 = Mesh::Create("Proc_CloudDome");
        m2->SetVertices(std::move(v));
        m2->SetUVs(std::move(uv));
        m2->SetTriangles(std::move(tri), 0);
        m2->RecalculateNormals();
        mesh = Ref<Mesh>(m2);
    }
    GameObject* go = GameObject::Create("HighSparseClouds");
    go->AddComponent<MeshFilter>()->SetSharedMesh(mesh.get().get());
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(mat.get().get());
    r->SetShadowCastingMode(ShadowCastingMode::Off);
    return go;
}

// ---- the cloud manager ----

void QuestCloudManager::Start() {
    if (randomizeAtStart) {
        skySpeed = Random::Range(speedRange.x, speedRange.y);
        skyDensity = Random::Range(densityRange.x, densityRange.y);
        Log::Info(Format("[QuestCloudManager] Random Sky Active - Speed: {0}, Density: {1}", skySpeed, skyDensity));
    }
    if (!playerTransform)
        if (Camera* main = Camera::main()) playerTransform = main->transform();
    sunLight_ = FindSunInScene();
    // Taken after the random draw, since the drift in SyncEnvironment is offset by this starting
    // density.
    baseDensity_ = skyDensity;
    densityMin_ = densityMax_ = skyDensity;
    noiseSeed_ = Random::Range(0.0f, 100.0f);
    SetupClouds();
    StartRoutine(SyncEnvironment());
}

Light* QuestCloudManager::FindSunInScene() {
    std::vector<Light*> lights;
    FindObjectsOfType(lights);
    for (Light* l : lights)
        if (l->type() == LightType::Directional) return l;
    return nullptr;
}

void QuestCloudManager::SetupClouds() {
    // Without a builder or a model, skyObj_ stays empty and LateUpdate does nothing.
    if (!cloudPrefab) return;
    GameObject* copy = cloudPrefab();
    if (!copy) return;
    copy->transform()->SetParent(transform(), false);
    copy->SetName("HighSparseClouds_Layer");
    copy->transform()->SetLocalScale({skyScale, skyScale, skyScale});
    skyObj_ = copy;
    std::vector<MeshRenderer*> renderers;
    copy->GetComponentsInChildren(renderers, false);
    for (MeshRenderer* r : renderers) {
        Material* m = r->material(); // the renderer's own copy
        if (!m) continue;
        m->SetFloat(Id("_Speed"), skySpeed);
        m->SetFloat(Id("_Density"), skyDensity);
        m->SetColor(Id("_CloudColor"), Color(1.0f, 1.0f, 1.0f, 0.4f));
        skyMat_ = m;
        skyMats_.emplace_back(m);
    }
}

void QuestCloudManager::LateUpdate() {
    if (!playerTransform || !skyObj_) return;
    const Vector3 p = playerTransform->position();
    // Follows in x and z only: skyHeight is a world height, so the layer does not bob with the
    // player. Running in LateUpdate lets it use the position after this frame's Update moves.
    skyObj_->transform()->SetPosition({p.x, skyHeight, p.z});
}

Routine QuestCloudManager::SyncEnvironment() {
    const int cloudColor = Id("_CloudColor"), density = Id("_Density");
    for (;;) {
        if (!skyMat_) co_await WaitForSeconds(syncInterval);
        Light* sun = sunLight_.get();
        const Color sc = sun ? sun->color() : Color::white();
        const float I = sun ? sun->intensity() : 1.0f;
        const Color amb = RenderSettings::Get().ambientLight;
        if (evolvingSky) {
            const float period = std::max(evolveMinutes * 60.0f, 0.5f);
            const float p = Mathf::PerlinNoise(noiseSeed_, Time::time() / period);
            const float x = densityRange.x, y = densityRange.y;
            // Half the place of the starting density in its range: 1.55 in 1.2 to 2.2 gives 0.175.
            // An empty range would divide by zero, hence the test.
            const float a = x == y ? 0.0f : 0.5f * Mathf::Clamp01((baseDensity_ - x) / (y - x));
            // Noise from 0 to 1 becomes 0.05 to 0.45 before a is added, so a start at 1.55 drifts
            // between 1.425 and 1.825, and p = 0.5 gives 1.625.
            const float n = ((p - 0.5f) * 0.8f + 0.5f) * 0.5f + a;
            skyDensity = x + (y - x) * Mathf::Clamp01(n);
            densityMin_ = std::min(densityMin_, skyDensity);
            densityMax_ = std::max(densityMax_, skyDensity);
        }
        // The sun's intensity scales the ambient share too, so the clouds go dark with the sun.
        // White light at intensity 1 with an ambient red of 0.42 gives a red of 0.884.
        const Color tint(I * (0.8f * sc.r + 0.2f * amb.r), I * (0.8f * sc.g + 0.2f * amb.g), I * (0.8f * sc.b + 0.2f * amb.b), 0.4f);
        for (const Ref<Material>& m : skyMats_) {
            if (!m) continue;
            m->SetColor(cloudColor, tint);
            if (evolvingSky) m->SetFloat(density, skyDensity);
        }
        co_await WaitForSeconds(syncInterval);
    }
}

// ---- the spinner ----

void Rotateobject::Start() { transform()->Rotate(Vector3{0.0f, Random::Range(0.0f, 360.0f), 0.0f}, Space::Self); }

void Rotateobject::Update() { transform()->Rotate(Vector3{0.0f, speed * Time::deltaTime(), 0.0f}, Space::Self); }

} // namespace jv::clouds
