/*
 * Runs CitySpawnDirector through activation and through direct calls, then checks which row it
 * picks, what it stores in Prefs and where the player rig ends up. Picks are predicted by seeding
 * the shared Random and repeating the same draw here. Director, rig, coach and Prefs meet through
 * engine-wide state, so the tests that loop over separate cases build a new Engine and clear Prefs
 * for each one. With randomizeOnAwake set the pick happens on activation, so the stored history
 * and the seed have to be in place before that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "core/CitySpawnDirector.h"
#include "core/GaitLocomotion.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Random.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "support/EngineFixture.h"
#include "core_spawn/SpawnFixture.h"

namespace jv::test {
namespace {

using Dir = CitySpawnDirector;

class SpawnDirector : public EngineTest {
protected:
    // A director woken with the given table (the built-in one when rows < 0) and flag.
    Dir* MakeDirector(int rows = -1, bool randomize = true) {
        // The object stays inactive while the component is added and its fields are set, so Awake
        // first runs at SetActive(true) and already sees the requested table and flag.
        GameObject* go = GameObject::Create("CitySpawnDirector");
        go->SetActive(false);
        auto* d = go->AddComponent<Dir>();
        // resize gives the "Test" values only to rows it adds; rows already in the table keep
        // their contents. Zero rows empties the table.
        if (rows >= 0) d->spawnPoints.resize(static_cast<size_t>(rows), Dir::SpawnPoint{"Test", {1, 2, 3}, 0.0f});
        d->randomizeOnAwake = randomize;
        go->SetActive(true);
        return d;
    }
    // Builds a rig at (5, 0, 5) with pitch and roll as well as yaw, so a teleport that failed to
    // set it upright would show. An untagged rig can be recognised only by its GaitLocomotion.
    // Also stores the controller in cc.
    GameObject* MakeRig(bool tagged = true) {
        GameObject* rig = GameObject::Create("Runner");
        if (tagged) rig->SetTag("Player");
        cc = rig->AddComponent<CharacterController>();
        rig->AddComponent<GaitLocomotion>();
        rig->transform()->SetPositionAndRotation({5, 0, 5}, Quaternion::Euler(10.0f, 30.0f, 5.0f));
        return rig;
    }
    // The index the director should pick from `candidates` with the shared generator seeded at `seed`.
    static int Expected(const std::vector<int>& candidates, uint32_t seed) {
        // Seeding and drawing advance the shared generator, so a caller must seed again before the
        // director makes its own draw.
        Random::InitState(seed);
        return candidates[static_cast<size_t>(Random::Range(0, static_cast<int>(candidates.size())))];
    }
    CharacterController* cc = nullptr;
};

// Returns 0..n-1 in ascending order without the listed values, e.g. AllBut(4, {1}) gives {0, 2,
// 3}. The order matters: Expected uses the drawn number as a position in this list, so it must
// match the order of the director's own candidates.
std::vector<int> AllBut(int n, std::initializer_list<int> out) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        if (std::find(out.begin(), out.end(), i) == out.end()) v.push_back(i);
    return v;
}

TEST_F(SpawnDirector, PicksAwayFromTheRecentStartsAndRecordsThePick) {
    struct Case {
        const char* name;
        int rows;
        const char* history; // nullptr: nothing stored
        int lastIndex;       // -2: nothing stored
        std::vector<int> candidates;
        std::string newTail; // the stored history after the new index
    };
    // Recent rows are excluded as long as another row is left. With two rows and history "0,1"
    // both are recent, so only the last index, 1, stays excluded and row 0 is picked. A single row
    // is picked again even though it was the last one.
    const Case cases[] = {
        {"first start", 32, nullptr, -2, AllBut(32, {}), ""},
        {"four remembered", 32, "5,12,3,7", 7, AllBut(32, {5, 12, 3, 7}), ",5,12,3"},
        {"unreadable entry kept", 32, "x,5", 5, AllBut(32, {5}), ",x,5"},
        {"blank pieces skipped", 32, ",, 9 ,", 9, AllBut(32, {9}), ",,, 9 ,"},
        {"one row", 1, "0", 0, {0}, ",0"},
        {"two rows, both recent", 2, "0,1", 1, {0}, ",0,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old Engine is destroyed before the new one is constructed; assigning alone would
        // leave both alive for a moment.
        engine.reset();
        engine = std::make_unique<Engine>();
        Prefs::DeleteAll();
        if (c.history) Prefs::SetString(Dir::PrefsHistoryKey, c.history);
        if (c.lastIndex != -2) Prefs::SetInt(Dir::PrefsLastIndexKey, c.lastIndex);
        const int want = Expected(c.candidates, 77u);
        // Puts the generator back to where Expected started, so the director's first draw gives
        // the predicted row.
        Random::InitState(77u);
        MakeDirector(c.rows);
        EXPECT_EQ(Prefs::GetInt(Dir::PrefsLastIndexKey, -1), want);
        std::string tail = c.newTail;
        // The stored history keeps at most four entries.
        std::string stored = std::to_string(want) + tail;
        int commas = 0;
        // Cuts the expected text at the comma that would begin a fifth entry. Blank pieces count
        // as entries: a pick of 4 with the tail ",,, 9 ," is expected as "4,,, 9 ".
        for (size_t k = 0; k < stored.size(); ++k)
            if (stored[k] == ',' && ++commas == Dir::HistoryCount) stored.resize(k);
        EXPECT_EQ(Prefs::GetString(Dir::PrefsHistoryKey), stored);
        // Flushed: a fresh store reads it back from the file.
        std::ifstream in(Prefs::FilePath());
        std::stringstream file;
        file << in.rdbuf();
        EXPECT_NE(file.str().find(Dir::PrefsHistoryKey), std::string::npos);
    }
}

TEST_F(SpawnDirector, ManyStartsNeverRepeatTheLastFour) {
    // With randomizing off, waking up records nothing, so the loop makes the picks itself. Each
    // pick has to be saved before the next, because the saved history is what keeps later picks
    // away from it.
    Dir* d = MakeDirector(32, false);
    std::vector<int> picks;
    for (int k = 0; k < 200; ++k) {
        picks.push_back(d->PickDistinctSpawnIndex());
        d->SaveSpawnIndexToHistory(picks.back());
        for (size_t back = 1; back <= 4 && back < picks.size(); ++back)
            ASSERT_NE(picks.back(), picks[picks.size() - 1 - back]) << "start " << k;
    }
}

TEST_F(SpawnDirector, WithoutAPickTheDefaultsStandAndTheRigStays) {
    for (bool emptyTable : {true, false}) {
        SCOPED_TRACE(emptyTable ? "empty table" : "randomizeOnAwake off");
        engine.reset();
        engine = std::make_unique<Engine>();
        Prefs::DeleteAll();
        GameObject* rig = MakeRig();
        const Vector3 before = rig->transform()->position();
        // The first case wants a pick but has no rows; the second has the built-in rows but the
        // flag is off.
        MakeDirector(emptyTable ? 0 : -1, !emptyTable ? false : true);
        EXPECT_EQ(rig->transform()->position(), before);
        EXPECT_EQ(Dir::CurrentDistrictName(), "Piazza Centrale");
        EXPECT_EQ(Dir::CurrentSpawnPosition(), Vector3(-23.0f, 0.23f, 310.0f));
        EXPECT_FALSE(Prefs::HasKey(Dir::PrefsLastIndexKey));
    }
}

TEST_F(SpawnDirector, ASecondDirectorRemovesItselfAndMovesNothing) {
    GameObject* rig = MakeRig();
    Dir* first = MakeDirector(32, false);
    // This one has randomizing on, so it would pick, store and move the rig if it got past the
    // check for an existing instance.
    Dir* second = MakeDirector(32, true);
    EXPECT_EQ(Dir::Instance(), first);
    EXPECT_FALSE(second->gameObject()->alive());
    EXPECT_EQ(rig->transform()->position(), Vector3(5, 0, 5));
    EXPECT_FALSE(Prefs::HasKey(Dir::PrefsLastIndexKey));
}

TEST_F(SpawnDirector, TeleportMovesTheRigUprightAndSnapsTheCoach) {
    for (bool tagged : {true, false}) {
        SCOPED_TRACE(tagged ? "tagged rig" : "locomotion's object");
        engine.reset();
        engine = std::make_unique<Engine>();
        Prefs::DeleteAll();
        GameObject* rig = MakeRig(tagged);
        auto* coach = GameObject::Create("Coach")->AddComponent<FakeCoach>();
        // A static call: no director exists in this test.
        Dir::TeleportPlayer({218.5f, 0.76f, 86.83f}, 90.0f);
        EXPECT_TRUE(cc->enabled());
        EXPECT_EQ(rig->transform()->position(), Vector3(218.5f, 0.76f, 86.83f));
        const Vector3 e = rig->transform()->eulerAngles();
        EXPECT_NEAR(e.x, 0.0f, 1e-3f);
        EXPECT_NEAR(e.y, 90.0f, 1e-3f);
        EXPECT_NEAR(e.z, 0.0f, 1e-3f);
        EXPECT_EQ(coach->snaps, 1);
        // FakeCoach looks up the rig by its Player tag, so without the tag it counts the snap but
        // records no position.
        if (tagged) {
            EXPECT_EQ(coach->rigAtSnap, Vector3(218.5f, 0.76f, 86.83f)); // snapped after the move
        }
        // The physics world has the capsule at its new place at once.
        EXPECT_TRUE(cc->bounds().Contains({218.5f, 1.5f, 86.83f}));
    }
}

TEST_F(SpawnDirector, WithoutARigTheSpotIsStillPublishedRecordedAndLogged) {
    auto* coach = GameObject::Create("Coach")->AddComponent<FakeCoach>();
    GameObject* go = GameObject::Create("CitySpawnDirector");
    go->SetActive(false);
    auto* d = go->AddComponent<Dir>();
    // With a single row the pick is certain: the published spot is this row, and the stored
    // history is its index in the new table, "0", not 20.
    d->spawnPoints = {Dir::BuiltInSpawnPoints()[20]};
    LogCapture log;
    go->SetActive(true);
    EXPECT_EQ(Dir::CurrentDistrictName(), "Corso Est");
    EXPECT_EQ(Dir::CurrentSpawnPosition(), Vector3(218.5f, 0.76f, 86.83f));
    EXPECT_EQ(Prefs::GetString(Dir::PrefsHistoryKey), "0");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[CitySpawnDirector] Player posizionato sul marciapiede di: Corso Est "
                                             "(218.50, 0.76, 86.83) - Rot: 90.0\u00b0"));
    EXPECT_EQ(coach->snaps, 0); // no rig: nothing moved, nobody snapped
}

TEST_F(SpawnDirector, TheBuiltInTableHasItsDistricts) {
    const auto& rows = Dir::BuiltInSpawnPoints();
    ASSERT_EQ(rows.size(), 32u);
    std::map<std::string, int> count;
    for (const auto& r : rows) ++count[r.district];
    // The eight counts add up to 32, the table size, so no row can belong to another district. A
    // missing name reads as 0 from the map and fails its check.
    EXPECT_EQ(count["Viale Nord-Ovest"], 7);
    EXPECT_EQ(count["Quartiere Sud-Est"], 5);
    EXPECT_EQ(count["Corso Est"], 5);
    EXPECT_EQ(count["Viale Nord-Est"], 4);
    EXPECT_EQ(count["Corso Centrale"], 4);
    EXPECT_EQ(count["Corso Ovest"], 3);
    EXPECT_EQ(count["Quartiere Sud-Ovest"], 3);
    EXPECT_EQ(count["Piazza Centrale"], 1);
    EXPECT_EQ(rows[0].position, Vector3(-23.0f, 0.23f, 310.0f));
    EXPECT_FLOAT_EQ(rows[0].rotationY, 278.5f);
    EXPECT_EQ(rows[31].position, Vector3(-177.5f, 0.15f, -219.5f));
}

} // namespace
} // namespace jv::test
