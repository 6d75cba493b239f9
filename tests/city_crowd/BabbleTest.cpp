// The crowd's chatter: clip weights and picks, voices lent to the groups near the listener, fades and ducking,
// groups pruned as their members leave, the hand-over from the crowd manager and the folder fallback.
#include <gtest/gtest.h>

#include "city/PedestrianBabble.h"
#include "core/QuestAudioManager.h"
#include "platform/store/Paths.h"
#include "platform/text/Log.h"
#include "support/WavFile.h"
#include "city_crowd/CrowdFixture.h"

namespace jv::test {
namespace {

AudioClip* Chat(const char* name, int frames = 44100) {
    std::vector<float> s(static_cast<size_t>(frames), 0.1f);
    return AudioClip::Create(name, std::move(s));
}

class BabbleTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        manager->babbleClips = {Chat("chat_small_1"), Chat("chat_moderate_1"), Chat("chat_strong_1")};
        for (int i = 0; i < 5; ++i) nodes.push_back(Node({static_cast<float>(i) * 0.5f, 0, 0}));
    }
    void TearDown() override {
        Paths::ResetOverrides();
        CrowdTest::TearDown();
    }
    void Begin() {
        StartQuiet();
        Frames(1);
        babble = manager->gameObject()->GetComponent<PedestrianBabble>();
        ASSERT_NE(babble, nullptr);
        GameObject* l = GameObject::Create("Listener");
        babble->listener = l->transform();
        listener = l->transform();
    }
    // A conversation of `size` pooled citizens (from `first`) round `center`, registered with the babble.
    std::vector<QuestPedestrian*> Talk(int first, int size, Vector3 center) {
        std::vector<QuestPedestrian*> members;
        for (int i = 0; i < size; ++i) {
            QuestPedestrian* p = Place(first + i, nodes[0], PedestrianRole::Idler);
            p->transform()->SetPosition(center + Vector3(0.6f * static_cast<float>(i), 0, 0.5f));
            p->SetConversation(center, 500.0f);
            members.push_back(p);
        }
        babble->RegisterGroup(members, center);
        return members;
    }
    int VoiceOf(Vector3 center) const {
        for (size_t v = 0; v < babble->voices.size(); ++v) {
            const auto& voice = babble->voices[v];
            if (voice.group >= 0 && (voice.groupCenter - center).sqrMagnitude() < 1e-6f) return static_cast<int>(v);
        }
        return -1;
    }
    std::vector<PedestrianNode*> nodes;
    PedestrianBabble* babble = nullptr;
    Transform* listener = nullptr;
};

TEST_F(BabbleTest, ClipNamesGiveTheWeights) {
    struct Case {
        const char* name;
        float weight;
    } cases[] = {{"babble_SMALL_1", 6}, {"Moderate talk", 3}, {"strong", 1}, {"street", 2}, {"small_strong", 6},
                 {"moderately_strong", 3}};
    for (const Case& c : cases) EXPECT_EQ(PedestrianBabble::ClipWeight(Chat(c.name, 8)), c.weight) << c.name;
    EXPECT_EQ(PedestrianBabble::ClipWeight(nullptr), 0.0f);

    manager->babbleClips = {Chat("a_small"), Chat("b_strong"), Chat("c_plain"), nullptr};
    Begin();
    EXPECT_EQ(babble->clipWeights, (std::vector<float>{6, 1, 2, 0}));
    EXPECT_EQ(babble->weightTotal, 9.0f);
    // The pool: three looping 3D sources, silent until lent.
    ASSERT_EQ(babble->voices.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        AudioSource* s = babble->voices[i].src.get();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->gameObject()->name(), "Babble_" + std::to_string(i));
        EXPECT_EQ(s->transform()->parent(), manager->transform());
        EXPECT_TRUE(s->loop());
        EXPECT_FALSE(s->isPlaying());
        EXPECT_EQ(s->spatialBlend(), 1.0f);
        EXPECT_EQ(s->rolloffMode(), AudioRolloffMode::Linear);
        EXPECT_EQ(s->minDistance(), 1.3f);
        EXPECT_EQ(s->maxDistance(), 3.0f);
        EXPECT_EQ(s->dopplerLevel(), 0.0f);
        EXPECT_EQ(s->spread(), 90.0f);
        EXPECT_EQ(s->priority(), 200);
        EXPECT_EQ(s->volume(), 0.0f);
    }
}

TEST_F(BabbleTest, PickClipRefusesTheLastClipTwiceThenTakesIt) {
    Begin();
    // One clip: always that one, even though it was the last.
    babble->clips = {Chat("only_small")};
    babble->clipWeights = {6};
    babble->weightTotal = 6;
    babble->lastClip = 0;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(babble->PickClip(), 0);

    // Weights 1 and 6 with clip 1 the last: clip 1 only when three draws in a row land on it, (6/7)^3 = 0.63.
    babble->clips = {Chat("y_strong"), Chat("x_small")};
    babble->clipWeights = {1, 6};
    babble->weightTotal = 7;
    Random::InitState(99);
    int heavy = 0;
    for (int i = 0; i < 4000; ++i) {
        babble->lastClip = 1;
        heavy += babble->PickClip() == 1 ? 1 : 0;
    }
    EXPECT_NEAR(heavy / 4000.0, 0.63, 0.03);
    // Without a last clip the weights alone decide: 6/7.
    heavy = 0;
    for (int i = 0; i < 4000; ++i) {
        babble->lastClip = -1;
        heavy += babble->PickClip() == 1 ? 1 : 0;
    }
    EXPECT_NEAR(heavy / 4000.0, 6.0 / 7.0, 0.03);
    // Only empty entries: index 0.
    babble->clips = {nullptr, nullptr};
    babble->clipWeights = {0, 0};
    babble->weightTotal = 0;
    EXPECT_EQ(babble->PickClip(), 0);
}

TEST_F(BabbleTest, LendingTable) {
    Begin();
    struct Case {
        float groupAt;   // metres along x from the listener when the group forms
        float listenerTo; // where the listener then stands (x)
        bool served;      // after the second pass
    } cases[] = {
        {2.95f, 0.0f, true},   // new group within 3 m
        {3.05f, 0.0f, false},  // new group just beyond 3 m
        {1.0f, 1.0f - 3.2f, true},  // served, then 3.2 m away (10.24 m2 <= 10.8): kept
        {1.0f, 1.0f - 3.3f, false}, // 3.3 m (10.89 m2): released
    };
    int next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupAt);
        const Vector3 centre{c.groupAt, 0, 10.0f * static_cast<float>(next)};
        listener->SetPosition({0, 0, centre.z});
        auto members = Talk(next * 2, 2, centre);
        ++next;
        babble->AssignVoices();
        listener->SetPosition({c.listenerTo, 0, centre.z});
        babble->AssignVoices();
        EXPECT_EQ(VoiceOf(centre) >= 0, c.served);
        for (QuestPedestrian* p : members) manager->DespawnPedestrian(p);
        babble->PruneGroups();
        for (auto& v : babble->voices) v.level = 0.0f;
    }
}

TEST_F(BabbleTest, AFourthGroupWaitsUntilAVoiceHasFadedOut) {
    Begin();
    const Vector3 centres[] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 0, -1}};
    std::vector<std::vector<QuestPedestrian*>> groups;
    for (int g = 0; g < 4; ++g) groups.push_back(Talk(g * 2, 2, centres[g]));
    Seconds(0.31f); // one pass of the 0.3 s timer
    for (int g = 0; g < 3; ++g) EXPECT_GE(VoiceOf(centres[g]), 0) << g;
    EXPECT_EQ(VoiceOf(centres[3]), -1);
    Seconds(1.0f); // every voice at full level
    const int freed = VoiceOf(centres[1]);
    EXPECT_NEAR(babble->voices[static_cast<size_t>(freed)].level, 0.6f, 1e-4f);
    // The second group breaks up: its voice fades from 0.6 at 1.2 per second, 0.5 s.
    manager->DespawnPedestrian(groups[1][0]);
    Seconds(0.35f);
    EXPECT_EQ(VoiceOf(centres[1]), -1);
    EXPECT_EQ(VoiceOf(centres[3]), -1);
    EXPECT_GT(babble->voices[static_cast<size_t>(freed)].level, 0.0f);
    Seconds(0.8f);
    EXPECT_EQ(VoiceOf(centres[3]), freed);
    EXPECT_EQ(babble->stats.voicesServingMax, 3);
}

TEST_F(BabbleTest, AVoiceFadesInAtTheCentreAboveHeadsAndIsDucked) {
    Random::InitState(5);
    Begin();
    const Vector3 a{1, 0, 1}, b{-1, 0, 1};
    Talk(0, 2, a);
    Talk(2, 3, b);
    babble->AssignVoices();
    const auto& va = babble->voices[static_cast<size_t>(VoiceOf(a))];
    const auto& vb = babble->voices[static_cast<size_t>(VoiceOf(b))];
    AudioSource* s = va.src.get();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->transform()->position(), a + Vector3(0, 1.55f, 0));
    EXPECT_GE(s->pitch(), 0.95f);
    EXPECT_LE(s->pitch(), 1.05f);
    EXPECT_NE(va.src->timeSamples(), vb.src->timeSamples()); // each starts somewhere else in the loop
    EXPECT_LT(va.src->timeSamples(), s->clip()->samples() - 1);
    // Up at 1.2 per second to 0.6, the source's volume the level itself with no coach speaking.
    const float dt = 1.0f / 72.0f;
    const float before = va.level;
    Frames(18);
    EXPECT_NEAR(va.level - before, 18 * 1.2f * dt, 1e-4f);
    EXPECT_FLOAT_EQ(s->volume(), va.level);
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(va.level, 0.6f);

    // The coach speaks: the volume follows the ducking factor, the level stays.
    QuestAudioManager::Boot();
    QuestAudioManager::RequestCoachDucking(10.0f);
    Seconds(1.0f);
    const float duck = QuestAudioManager::DuckingMultiplier();
    EXPECT_LT(duck, 0.5f);
    EXPECT_FLOAT_EQ(va.level, 0.6f);
    EXPECT_FLOAT_EQ(s->volume(), duck * 0.6f);
}

TEST_F(BabbleTest, GroupsArePrunedAsMembersLeaveAndLoneOnesIgnored) {
    Begin();
    const Vector3 c{0, 0, 1};
    auto three = Talk(0, 3, c);
    babble->AssignVoices();
    ASSERT_GE(VoiceOf(c), 0);
    manager->DespawnPedestrian(three[0]);
    babble->PruneGroups();
    EXPECT_EQ(babble->groups.size(), 1u);
    EXPECT_GE(VoiceOf(c), 0);
    // One left in the conversation (the other walks off): the group and its voice go.
    three[1]->BecomeWalker();
    babble->PruneGroups();
    EXPECT_TRUE(babble->groups.empty());
    EXPECT_EQ(VoiceOf(c), -1);
    // Missing members are skipped; fewer than two entries never make a group.
    QuestPedestrian* p = Place(5, nodes[0], PedestrianRole::Idler);
    p->SetConversation(c, 100);
    QuestPedestrian* lone[] = {p};
    babble->RegisterGroup(lone, c);
    QuestPedestrian* withGap[] = {p, nullptr, nullptr};
    babble->RegisterGroup(withGap, c);
    EXPECT_EQ(babble->groups.size(), 1u);
    babble->PruneGroups();
    EXPECT_TRUE(babble->groups.empty());
    // A disabled babble takes no groups.
    babble->SetEnabled(false);
    QuestPedestrian* pair[] = {p, three[2]};
    babble->RegisterGroup(pair, c);
    EXPECT_TRUE(babble->groups.empty());
}

TEST_F(BabbleTest, TheCrowdHandsOverItsClipsAndRegistersItsGroups) {
    // A babble that has clips of its own keeps them.
    PedestrianBabble* own = manager->gameObject()->AddComponent<PedestrianBabble>();
    own->clips = {Chat("mine_small")};
    Begin();
    EXPECT_EQ(babble, own);
    ASSERT_EQ(babble->clips.size(), 1u);
    EXPECT_EQ(babble->clips[0]->name(), "mine_small");

    // Groups of two or three register at their node with the whole group's size; a lone idler does not.
    manager->groupProbability = 1.0f;
    manager->SpawnIdlerGroup(nodes[2]);
    ASSERT_EQ(babble->groups.size(), 1u);
    const auto& g = babble->groups[0];
    EXPECT_EQ(g.center, nodes[2]->Position());
    EXPECT_GE(g.memberCount, 2);
    for (int m = 0; m < g.memberCount; ++m) EXPECT_TRUE(g.members[static_cast<size_t>(m)]->IsInConversationAt(g.center));
    manager->groupProbability = 0.0f;
    manager->SpawnIdlerGroup(nodes[4]);
    EXPECT_EQ(babble->groups.size(), 1u);
    EXPECT_EQ(babble->stats.groupsRegistered, 1);
}

TEST_F(BabbleTest, TheManagersClipsGoToABabbleWithoutAny) {
    Begin();
    ASSERT_EQ(babble->clips.size(), 3u);
    EXPECT_EQ(babble->clips[1]->name(), "chat_moderate_1");
}

TEST_F(BabbleTest, WithoutClipsTheFolderIsLoadedElseItWarnsAndStaysSilent) {
    Paths::SetResourcesPath(dataDir.path() / "res");
    manager->babbleClips.clear();
    {
        LogCapture log;
        Begin();
        EXPECT_TRUE(log.Contains(LogLevel::Warning,
                                 "PedestrianBabble: nessuna clip in Assets/Resources/Babble. Brusio disattivato."));
        EXPECT_FALSE(babble->enabled());
        EXPECT_TRUE(babble->voices.empty());
    }
}

class BabbleFolderTest : public BabbleTest {};

TEST_F(BabbleFolderTest, WavFilesInTheBabbleFolderAreTheFallback) {
    Paths::SetResourcesPath(dataDir.path() / "res");
    WriteWav(dataDir.path() / "res" / "Babble" / "cafe_small.wav", 4410);
    WriteWav(dataDir.path() / "res" / "Babble" / "market_strong.wav", 8820);
    manager->babbleClips.clear();
    Begin();
    ASSERT_TRUE(babble->enabled());
    ASSERT_EQ(babble->clips.size(), 2u);
    EXPECT_EQ(babble->clipWeights, (std::vector<float>{6, 1}));
    EXPECT_EQ(babble->clips[1]->samples(), 8820);
}

} // namespace
} // namespace jv::test
