// The ambience beds: proximity to the nearest car, the beds' levels and their rates, the container search,
// the wind sources turned down once, and the mixer stand-in replaced.
#include <gtest/gtest.h>

#include "city/CityAmbienceDirector.h"
#include "core/QuestAudioManager.h"
#include "platform/render/Camera.h"
#include "support/EngineFixture.h"
#include "world/city/CityAmbienceMixer.h"

namespace jv::test {
namespace {

// Runs the ambience director in a small scene and compares the volumes of its two beds with
// worked-out values. The fixture puts the camera at the origin and the cars under one container,
// so a car's z is its distance from the listener. Make assigns the clips before the director
// starts; the tests then let time pass and read the director's own fields and sources. Where the
// timing of the container search matters, a test resets the director's reference and timer by hand
// first.
AudioClip* Loop(const char* name) { return AudioClip::Create(name, std::vector<float>(44100, 0.1f)); }

class AmbienceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* head = GameObject::Create("Head");
        head->SetTag("MainCamera");
        head->AddComponent<Camera>();
        // The director finds its cars through an object of this name; a later test creates a
        // second one to be found.
        container = GameObject::Create("CarContainer")->transform();
    }
    // Takes an existing object when the scene needs other components on it. The object is inactive
    // while the clips are assigned, because the sources are created on activation and a clip set
    // later would come too late.
    CityAmbienceDirector* Make(GameObject* on = nullptr) {
        GameObject* go = on ? on : GameObject::Create("CityAmbience");
        go->SetActive(false);
        auto* d = go->AddComponent<CityAmbienceDirector>();
        d->trafficClip = Loop("traffic_bed");
        d->birdsClip = Loop("birds_bed");
        go->SetActive(true);
        return d;
    }
    // The position is set after parenting and in world space, so the distance holds wherever the
    // container stands.
    GameObject* Car(Vector3 at) {
        GameObject* c = GameObject::Create("Car");
        c->transform()->SetParent(container, false);
        c->transform()->SetPosition(at);
        return c;
    }
    Transform* container = nullptr;
};

// The rows fit full proximity up to 8 m, none from 35 m, and the squared fraction between: 21.5 m
// gives (35 - 21.5) / 27 = 0.5, squared 0.25. Traffic then gains 0.35 x 0.25 (1.0875) and the
// birds lose 0.7 x 0.25 (0.825).
TEST_F(AmbienceTest, TheNearestCarSetsTheProximityAndTheBedLevels) {
    struct Case {
        float carAt;  // metres; < 0: no car
        float proximity, traffic, birds; // beds as factors of their base levels
    } cases[] = {
        {5.0f, 1.0f, 1.35f, 0.3f},  {8.0f, 1.0f, 1.35f, 0.3f}, {21.5f, 0.25f, 1.0875f, 0.825f},
        {35.0f, 0.0f, 1.0f, 1.0f},  {40.0f, 0.0f, 1.0f, 1.0f}, {-1.0f, 0.0f, 1.0f, 1.0f},
    };
    CityAmbienceDirector* d = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.carAt);
        // Loops over a copy, since destroying a car changes the container's own list of children.
        for (Transform* t : std::vector<Transform*>(container->children())) Object::DestroyImmediate(t->gameObject());
        if (c.carAt >= 0.0f) Car({0, 0, c.carAt});
        Car({0, 0, 60.0f})->SetActive(false); // parked cars do not count
        Seconds(3.0f);
        EXPECT_NEAR(d->_carProximity, c.proximity, 1e-4f);
        // 0.08 is the shared level, with bed factors 1 for traffic and 0.15 for the birds. At 21.5
        // m that makes 0.087 and 0.0099.
        EXPECT_NEAR(d->_trafficSource->volume(), 0.08f * 1.0f * c.traffic, 1e-5f);
        EXPECT_NEAR(d->_birdsSource->volume(), 0.08f * 0.15f * c.birds, 1e-5f);
    }
}

TEST_F(AmbienceTest, BedsAreFlatLoopsThatMoveAtTheirOwnRatesAndDuck) {
    CityAmbienceDirector* d = Make();
    AudioSource* traffic = d->_trafficSource.get();
    AudioSource* birds = d->_birdsSource.get();
    ASSERT_TRUE(traffic && birds);
    EXPECT_EQ(traffic->gameObject(), d->gameObject());
    EXPECT_TRUE(traffic->loop());
    EXPECT_TRUE(traffic->isPlaying());
    EXPECT_EQ(traffic->spatialBlend(), 0.0f);
    EXPECT_TRUE(traffic->bypassListenerEffects());
    EXPECT_TRUE(traffic->bypassReverbZones());
    EXPECT_FLOAT_EQ(traffic->volume(), 0.08f);
    EXPECT_FLOAT_EQ(birds->volume(), 0.08f * 0.15f);
    // Far from the targets the volumes move by 3.5 and 2 per second.
    traffic->SetVolume(1.0f);
    birds->SetVolume(1.0f);
    Frames(9);
    // Nine frames at 72 per second are 0.125 s: traffic falls by 0.4375 to 0.5625, the birds by
    // 0.25 to 0.75.
    EXPECT_NEAR(traffic->volume(), 1.0f - 9 * 3.5f / 72.0f, 1e-4f);
    EXPECT_NEAR(birds->volume(), 1.0f - 9 * 2.0f / 72.0f, 1e-4f);
    // The coach speaks: both beds dip with the ducking factor.
    QuestAudioManager::Boot();
    QuestAudioManager::RequestCoachDucking(10.0f);
    Seconds(2.0f);
    // Read from the manager instead of written as a number, so the check is about the beds
    // following the factor, not about its depth.
    const float duck = QuestAudioManager::DuckingMultiplier();
    EXPECT_LT(duck, 0.5f);
    EXPECT_NEAR(traffic->volume(), duck * 0.08f, 1e-5f);
    EXPECT_NEAR(birds->volume(), duck * 0.08f * 0.15f, 1e-5f);
}

TEST_F(AmbienceTest, QuietBirdsGetNoSource) {
    GameObject* go = GameObject::Create("Amb");
    go->SetActive(false);
    auto* d = go->AddComponent<CityAmbienceDirector>();
    d->birdsVolume = 0.001f;
    d->trafficClip = Loop("t");
    d->birdsClip = Loop("b");
    // No frame runs before the checks: activation alone decides which sources exist.
    go->SetActive(true);
    EXPECT_TRUE(d->_trafficSource);
    EXPECT_FALSE(d->_birdsSource);
}

TEST_F(AmbienceTest, WithoutAContainerTheProximityIsKeptAndTheSearchRetriedEveryEightSeconds) {
    CityAmbienceDirector* d = Make();
    Car({0, 0, 21.5f});
    Seconds(1.0f);
    ASSERT_NEAR(d->_carProximity, 0.25f, 1e-4f);
    Object::DestroyImmediate(container->gameObject());
    d->_carContainer = nullptr;
    // Makes a search due at once. It finds nothing, and the 8 s wait starts here.
    d->_findCarsTimer = 0.0f;
    Seconds(1.0f);
    EXPECT_NEAR(d->_carProximity, 0.25f, 1e-4f);
    // A container turns up with a car at 5 m: found at the next search, 8 s after the last.
    Transform* late = GameObject::Create("CarContainer")->transform();
    GameObject* c = GameObject::Create("Car");
    // Parented by hand, because Car() would use the destroyed container.
    c->transform()->SetParent(late, false);
    c->transform()->SetPosition({0, 0, 5});
    // 1 + 5 = 6 s after the failed search: the new container is there but not yet noticed.
    Seconds(5.0f);
    EXPECT_NEAR(d->_carProximity, 0.25f, 1e-4f);
    // 9 s after it, so the search at 8 s has found the car at 5 m.
    Seconds(3.0f);
    EXPECT_NEAR(d->_carProximity, 1.0f, 1e-4f);
}

TEST_F(AmbienceTest, WindIsTurnedDownOnceAndTheMixerReplaced) {
    auto wind = [](const char* name, bool active, AudioClip* clip) {
        GameObject* go = GameObject::Create(name);
        auto* s = go->AddComponent<AudioSource>();
        s->SetPlayOnAwake(false);
        s->SetClip(clip);
        s->SetVolume(0.8f);
        go->SetActive(active);
        return s;
    };
    // The clip's name decides, in either case of letters; the object's name does not. Inactive
    // sources count too, and one without a clip is left alone. The factor is 0.25: 0.8 becomes
    // 0.2.
    AudioSource* gust = wind("Gust", true, Loop("Street_WIND_loop"));
    AudioSource* off = wind("Gust2", false, Loop("windy"));
    AudioSource* rain = wind("Rain", true, Loop("rain"));
    AudioSource* none = wind("Empty", true, nullptr);
    // The scene's mixer with sources of its own on the ambience object.
    GameObject* amb = GameObject::Create("CityAmbience");
    auto* mixer = amb->AddComponent<CityAmbienceMixer>();
    amb->AddComponent<AudioSource>()->SetClip(Loop("mixer_layer_1"));
    amb->AddComponent<AudioSource>()->SetClip(Loop("mixer_wind"));
    CityAmbienceDirector* d = Make(amb);
    Frames(2);
    EXPECT_FALSE(mixer->enabled());
    std::vector<AudioSource*> left;
    amb->GetComponents(left);
    // The mixer's two sources are gone, and the beds remain in the order they were made.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], d->_trafficSource.get());
    EXPECT_EQ(left[1], d->_birdsSource.get());
    EXPECT_FLOAT_EQ(gust->volume(), 0.2f);
    EXPECT_FLOAT_EQ(off->volume(), 0.2f);
    EXPECT_FLOAT_EQ(rain->volume(), 0.8f);
    EXPECT_FLOAT_EQ(none->volume(), 0.8f);
    // A second pass must not scale again, or 0.2 would drop to 0.05.
    d->ScaleWindSources();
    EXPECT_FLOAT_EQ(gust->volume(), 0.2f);

    // windScale 1 leaves them alone.
    GameObject* other = GameObject::Create("Amb2");
    other->SetActive(false);
    auto* d2 = other->AddComponent<CityAmbienceDirector>();
    d2->windScale = 1.0f;
    other->SetActive(true);
    Frames(1);
    EXPECT_FLOAT_EQ(gust->volume(), 0.2f);
}

} // namespace
} // namespace jv::test
