// The band object gets its watch after the first scene loads and after every later load, before that
// scene's components start; a band that already carries one keeps it.
#include <functional>

#include "platform/text/Log.h"
#include "platform/ui/Text.h"
#include "wrist/SmartbandBoot.h"
#include "wrist/SmartbandController.h"
#include "wrist_watch/WatchFixture.h"

namespace jv::test {
namespace {

// Notes at its start whether the scene's watch is already there, as the coach director needs it.
class SeesWatchAtStart final : public Component {
public:
    void Start() override { sawWatch = FindLink<WatchLink>() != nullptr; }
    bool sawWatch = false;
};

TEST_F(WatchTest, EveryLoadedSceneGetsAFreshWatchBeforeItsComponentsStart) {
    SceneManager::Register("Street", [] {
        BuildPlayerRig({0.0f, 0.0f, 0.0f}, 0.0f, 0);
        GameObject::Create("Director")->AddComponent<SeesWatchAtStart>();
    });
    LogCapture log;
    engine->Start("Street");
    Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Smartband] Componenti aggiunti da soli a 'Smartband': aggancio al polso + schermo dati."));
    Ref<SmartbandStatsSync> first(SmartbandStatsSync::Instance());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(FindObjectOfType<SeesWatchAtStart>()->sawWatch);
    Seconds(3.0f);
    const float kcal = first->TotalCaloriesKcal();
    EXPECT_GT(kcal, 0.0f);

    // A restart reloads the scene: a new rig, a new watch on it, its clock and calories from zero.
    SceneManager::ReloadScene();
    Frames(2);
    SmartbandStatsSync* second = SmartbandStatsSync::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first.get(), nullptr); // gone with the old scene
    EXPECT_TRUE(FindObjectOfType<SeesWatchAtStart>()->sawWatch);
    EXPECT_LT(second->_workoutElapsedSeconds, 0.1f);
    EXPECT_LT(second->TotalCaloriesKcal(), kcal);
    std::vector<SmartbandStatsSync*> all;
    FindObjectsOfType(all, true);
    EXPECT_EQ(all.size(), 1u);
    SmartbandMount* m = second->GetComponent<SmartbandMount>();
    ASSERT_NE(m->WatchObject(), nullptr);
    EXPECT_EQ(m->WatchObject()->transform()->parent(), GameObject::Find("LeftControllerAnchor")->transform());
    Seconds(0.5f);
    EXPECT_FALSE(second->stepsText->text().empty());
}

TEST_F(WatchTest, TheBandIsFoundByItsControllerOrItsNameAndAWatchIsNeverDoubled) {
    struct Row {
        const char* what;
        std::function<void()> build;
        const char* band;
        const char* line;
    } rows[] = {
        {"a band model's controller", [] {
             GameObject::Create("Smartband decoy");
             GameObject::Create("Wristy")->AddComponent<smartband_controller>()->gameObject()->SetActive(false);
         }, "Wristy", "[Smartband] Componenti aggiunti da soli a 'Wristy'"},
        {"a name with underscores", [] { GameObject::Create("My_Smart_Band"); }, "My_Smart_Band",
         "[Smartband] Componenti aggiunti da soli a 'My_Smart_Band'"},
        {"a band that carries its watch", [] {
             GameObject* b = GameObject::Create("SceneBand");
             b->AddComponent<SmartbandStatsSync>();
         }, "SceneBand", "[Smartband] Trovata: SceneBand"},
        {"no band", [] { GameObject::Create("Street"); }, nullptr,
         "[Smartband] Nessuna smartband trovata nella scena."},
    };
    int n = 0;
    for (const Row& r : rows) {
        engine.reset();
        engine = std::make_unique<Engine>();
        const std::string scene = "Boot" + std::to_string(n++);
        SceneManager::Register(scene, r.build);
        LogCapture log;
        engine->Start(scene);
        Frames(1);
        EXPECT_TRUE(log.ContainsAny(r.line)) << r.what;
        std::vector<SmartbandStatsSync*> all;
        FindObjectsOfType(all, true);
        EXPECT_EQ(all.size(), r.band ? 1u : 0u) << r.what;
        if (r.band && !all.empty()) {
            EXPECT_EQ(all[0]->gameObject()->name(), r.band) << r.what;
        }
        // Booting again adds nothing.
        SmartbandBoot::Boot();
        all.clear();
        FindObjectsOfType(all, true);
        EXPECT_EQ(all.size(), r.band ? 1u : 0u) << r.what;
    }
}

} // namespace
} // namespace jv::test
