#pragma once
// The crowd's chatter. Conversation groups register here as the crowd manager places them; a small pool of
// looping 3D sources is lent to the groups near the listener, each playing a chatter clip picked by the
// weight its name gives it ("small" talk often, "strong" rarely), started at a random point of the loop,
// faded in and out, and ducked while the coach speaks. Sits on the crowd manager's object.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "city/QuestPedestrian.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Engine.h"

namespace jv {

class PedestrianBabble final : public Component {
    JV_COMPONENT(PedestrianBabble)
public:
    struct Group {
        std::array<Ref<QuestPedestrian>, 3> members; // entries may be empty
        int memberCount = 0;
        Vector3 center;
        int id = 0;
    };
    struct Voice {
        Ref<AudioSource> src;
        int group = -1;     // id of the group it serves, -1 none
        Vector3 groupCenter; // that group's centre
        float level = 0.0f;
    };
    struct Stats {
        int groupsRegistered = 0;
        int voicesServingMax = 0;
        int voicesStarted = 0;
    };

    // ---- settings ----
    std::vector<Ref<AudioClip>> clips;
    std::string resourcesFolder = "Babble";
    int maxVoices = 3;
    float volume = 0.6f;
    float maxDistance = 3.0f;
    float minDistance = 1.3f;
    float fadeSpeed = 1.2f;

    // ---- state ----
    std::vector<Group> groups;
    std::vector<Voice> voices;
    Ref<Transform> listener;
    float assignTimer = 0.0f;
    int lastClip = -1;
    std::vector<float> clipWeights;
    float weightTotal = 0.0f;
    Stats stats;

    PedestrianBabble() { groups.reserve(8); }

    // A conversation of two or three citizens round `center`; ignored while disabled or with fewer than two
    // entries.
    void RegisterGroup(std::span<QuestPedestrian* const> members, Vector3 center);
    // The weight a chatter clip's name gives it (0 for an empty entry).
    static float ClipWeight(const AudioClip* clip);
    int VoicesServing() const;

    // ---- for its own use (public for tests) ----
    void PruneGroups();
    void AssignVoices();
    int PickClip();

    void Start() override;
    void Update() override;

private:
    int nextGroupId_ = 1;
};

} // namespace jv
