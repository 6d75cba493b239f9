/*
 * Checks QuestCloudManager, which keeps a cloud layer over the main camera, tints it from sun and
 * ambient light and lets its density drift, and the small Rotateobject spinner. Make configures a
 * manager while its object is inactive, and the tests then run at least one frame before reading
 * the layer or its material. Tests that need several setups rebuild the engine between them, so
 * pointers from the earlier setup must not be used afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "city/CloudLayer.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/Random.h"
#include "platform/text/Log.h"
#include "support/EngineFixture.h"

namespace jv::test {
namespace {

using namespace jv::clouds;

struct Clouds : EngineTest {
    // The object stays inactive until the template and the settings are in place, so the manager's
    // start sees the final values. A null callback keeps the defaults, and withTemplate = false
    // leaves cloudPrefab untouched.
    QuestCloudManager* Make(std::function<void(QuestCloudManager&)> settings = nullptr, bool withTemplate = true) {
        GameObject* go = GameObject::Create("Clouds");
        go->SetActive(false);
        auto* m = go->AddComponent<QuestCloudManager>();
        if (withTemplate) m->cloudPrefab = BuildCloudLayer;
        if (settings) settings(*m);
        go->SetActive(true);
        return m;
    }
    // Supplies the tagged main camera the layer follows. Tests that don't depend on the layer's
    // position leave it out.
    GameObject* Runner(Vector3 at) {
        GameObject* head = GameObject::Create("CenterEyeAnchor");
        head->SetTag("MainCamera");
        head->transform()->SetPosition(at);
        head->AddComponent<Camera>();
        return head;
    }
    // Reads the value from the material rather than from skyDensity, so it shows what reaches the
    // shader. It needs a layer, since skyMat is null without one.
    static float Density(const QuestCloudManager* m) { return m->skyMat()->GetFloat("_Density"); }
};

TEST_F(Clouds, StartDrawsSpeedAndDensityAndSetsTheLayerUp) {
    LogCapture log;
    Runner({3, 1.7f, 4});
    QuestCloudManager* m = Make();
    Frames(1);
    EXPECT_GE(m->skySpeed, 0.02f);
    EXPECT_LE(m->skySpeed, 0.07f);
    EXPECT_GE(m->skyDensity, 1.2f);
    EXPECT_LE(m->skyDensity, 2.2f);
    EXPECT_GE(m->baseDensity(), 1.2f); // the start draw; the first pass has already moved skyDensity on
    EXPECT_LE(m->baseDensity(), 2.2f);
    EXPECT_GE(m->noiseSeed(), 0.0f);
    EXPECT_LE(m->noiseSeed(), 100.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[QuestCloudManager] Random Sky Active - Speed: "));
    size_t lines = 0;
    // Contains would also accept a repeated message, so the lines are counted to show that the
    // start draw is logged once.
    for (auto& e : log.entries()) lines += e.text.find("Random Sky Active") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u);
    GameObject* layer = m->skyObj();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->name(), "HighSparseClouds_Layer");
    EXPECT_EQ(layer->transform()->parent(), m->transform());
    EXPECT_EQ(layer->transform()->localScale(), Vector3(5, 5, 5));
    ASSERT_EQ(m->skyMats().size(), 1u);
    Material* mat = m->skyMat();
    EXPECT_EQ(mat->shader()->name(), "Jorvane/HighClouds");
    EXPECT_EQ(mat, layer->GetComponent<MeshRenderer>()->sharedMaterial()); // its own copy
    EXPECT_NE(mat->name().find("(Instance)"), std::string::npos);
    EXPECT_FLOAT_EQ(mat->GetFloat("_Speed"), m->skySpeed);
    EXPECT_EQ(mat->shader()->tintId(), Shader::PropertyToID("_CloudColor"));
}

TEST_F(Clouds, TheLayerFollowsTheRunnerAtItsOwnHeight) {
    GameObject* head = Runner({3, 1.7f, 4});
    QuestCloudManager* m = Make();
    Frames(1);
    // Only x and z follow the camera. Its heights of 1.7 and 30 both leave the layer at 250.
    for (Vector3 p : {Vector3(100, 1.7f, -40), Vector3(-250, 30, 600)}) {
        head->transform()->SetPosition(p);
        Frames(1);
        EXPECT_EQ(m->skyObj()->transform()->position(), Vector3(p.x, 250.0f, p.z));
    }
}

TEST_F(Clouds, TheTintFollowsTheSunAndTheAmbientLight) {
    RenderSettings::SetAmbientLight({0.5f, 0.25f, 0.0f, 1});
    QuestCloudManager* m = Make();
    Frames(1);
    EXPECT_EQ(m->sunLight(), nullptr);
    Color c = m->skyMat()->GetColor("_CloudColor");
    // Without a sun, the sun's share counts as white at intensity 1: red is 0.8 + 0.2 * 0.5 = 0.9,
    // while blue, with no ambient part, stays at 0.8.
    EXPECT_NEAR(c.r, 0.8f + 0.2f * 0.5f, 1e-5f);
    EXPECT_NEAR(c.g, 0.8f + 0.2f * 0.25f, 1e-5f);
    EXPECT_NEAR(c.b, 0.8f, 1e-5f);
    EXPECT_NEAR(c.a, 0.4f, 1e-6f);

    engine.reset();
    // The framework calls SetUp once per test, so the second half calls it by hand to get a new
    // engine, and then sets the ambient light again.
    SetUp();
    RenderSettings::SetAmbientLight({0.5f, 0.25f, 0.0f, 1});
    GameObject* sunGo = GameObject::Create("Sun");
    Light* sun = sunGo->AddComponent<Light>();
    sun->SetType(LightType::Directional);
    sun->SetColor({1.0f, 0.5f, 0.25f, 1});
    sun->SetIntensity(2.0f);
    m = Make();
    Frames(1);
    EXPECT_EQ(m->sunLight(), sun);
    c = m->skyMat()->GetColor("_CloudColor");
    // The intensity multiplies the whole mix, ambient part included, and the result is not capped
    // at 1: red is 2 * (0.8 + 0.1) = 1.8.
    EXPECT_NEAR(c.r, 2.0f * (0.8f * 1.0f + 0.2f * 0.5f), 1e-5f);
    EXPECT_NEAR(c.g, 2.0f * (0.8f * 0.5f + 0.2f * 0.25f), 1e-5f);
    EXPECT_NEAR(c.b, 2.0f * (0.8f * 0.25f), 1e-5f);
}

// The shares follow from 0.05 + 0.4 * noise + half the base's own share of the range, with noise
// from 0 to 1. A base at the bottom gives 0.05 to 0.45, one at the top 0.55 to 0.95.
struct DensityCase {
    const char* what;
    float base;       // start density (randomizeAtStart off)
    float x, y;       // densityRange
    float minShare, maxShare; // where the density may go, as a share of the range
};

TEST_F(Clouds, TheCoverDriftsWithinItsBandAndOnlyAtThePasses) {
    const DensityCase cases[] = {
        {"bottom base", 1.2f, 1.2f, 2.2f, 0.05f, 0.45f},
        {"top base", 2.2f, 1.2f, 2.2f, 0.55f, 0.95f},
        {"middle base", 1.7f, 1.2f, 2.2f, 0.30f, 0.70f},
        {"a range of one value", 1.5f, 1.5f, 1.5f, 0.0f, 0.0f},
    };
    for (const DensityCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine.reset();
        SetUp();
        QuestCloudManager* m = Make([&](QuestCloudManager& q) {
            q.randomizeAtStart = false;
            q.skyDensity = c.base;
            q.densityRange = {c.x, c.y};
            q.evolveMinutes = 0.3f; // a quicker walk along the curve, to visit more of it
        });
        Frames(1);
        float last = Density(m);
        int changes = 0, lastChange = 0;
        for (int f = 1; f <= 50 * 120; ++f) { // 2 minutes at 50 Hz
            engine->Step(0.02f);
            const float d = Density(m);
            // A range of one value has no width to divide by, so its share is set to 0 and the
            // density is compared exactly instead.
            const float share = c.y > c.x ? (d - c.x) / (c.y - c.x) : 0.0f;
            if (c.y > c.x) {
                ASSERT_GE(share, c.minShare - 1e-4f);
                ASSERT_LE(share, c.maxShare + 1e-4f);
            } else {
                ASSERT_EQ(d, c.x);
            }
            if (d != last) {
                ++changes;
                // Only at the passes, 5 s apart (each ends on the first frame past its wait).
                if (lastChange > 0) {
                    // Five seconds at 50 Hz are 250 frames. This is only a lower bound, since a
                    // wait ends on the first frame past its time. The first change has no
                    // predecessor and just records its frame.
                    EXPECT_GE(f - lastChange, 250) << "frame " << f;
                }
                lastChange = f;
            }
            last = d;
        }
        if (c.y > c.x) {
            // Guards against a density that stays in its band simply because it never moves; two
            // minutes leave time for roughly 24 passes.
            EXPECT_GT(changes, 5);
        }
    }
}

TEST_F(Clouds, AnEvolveTimeOfZeroUsesHalfASecond) {
    for (float minutes : {0.0f, -2.0f}) {
        engine.reset();
        SetUp();
        QuestCloudManager* m = Make([&](QuestCloudManager& q) {
            q.randomizeAtStart = false;
            q.evolveMinutes = minutes;
            q.syncInterval = 1000.0f; // one pass only, in the first frame
        });
        Frames(1);
        const float x = m->densityRange.x, y = m->densityRange.y;
        // The base contributes at most half of the range: a base in the middle gives a = 0.25, and
        // with noise of 0.5 the share becomes 0.05 + 0.2 + 0.25 = 0.5.
        const float a = 0.5f * Mathf::Clamp01((m->baseDensity() - x) / (y - x));
        // No frame has run since the pass, so Time::time() still returns the time the pass used.
        // Dividing by 0.5 shows that zero and negative minutes both fall back to half a second.
        const float p = Mathf::PerlinNoise(m->noiseSeed(), Time::time() / 0.5f);
        EXPECT_NEAR(m->skyDensity, x + (y - x) * Mathf::Clamp01(0.05f + 0.4f * p + a), 1e-5f) << minutes;
    }
}

TEST_F(Clouds, WithoutATemplateThereIsNoLayer) {
    Runner({0, 1.7f, 0});
    QuestCloudManager* m = Make(nullptr, false);
    // Long enough for more than two 5 second waits, so a layer created late would show up as well.
    Seconds(12.0f);
    EXPECT_EQ(m->skyObj(), nullptr);
    EXPECT_EQ(m->skyMat(), nullptr);
    EXPECT_EQ(m->transform()->childCount(), 0);
}

TEST_F(Clouds, ASpinnerTurnsFromARandomAngle) {
    GameObject* a = GameObject::Create("Sign");
    auto* r = a->AddComponent<Rotateobject>();
    Random::InitState(4);
    const float start = Random::Range(0.0f, 360.0f);
    // Seeding again with the same number makes the spinner's own first draw repeat the value in
    // start. This works only while nothing else draws a random number earlier in that frame.
    Random::InitState(4);
    Frames(1);
    const float at = a->transform()->localEulerAngles().y;
    EXPECT_NEAR(Mathf::DeltaAngle(at, start), 0.0f, 1e-3f);
    Seconds(3.0f);
    EXPECT_NEAR(Mathf::DeltaAngle(a->transform()->localEulerAngles().y, at), 0.0f, 1e-3f); // speed 0
    r->speed = 90.0f;
    // At 90 degrees per second a step of 0.25 seconds turns it by 22.5 degrees, and the order of
    // the arguments checks the direction too.
    engine->Step(0.25f);
    EXPECT_NEAR(Mathf::DeltaAngle(at, a->transform()->localEulerAngles().y), 22.5f, 1e-2f);
}

} // namespace
} // namespace jv::test
