/*
 * Lends a few looping sound sources to the conversations nearest at hand. Start loads and weighs
 * the clips and builds the sources; RegisterGroup only queues a group. Every 0.3 seconds Update
 * drops the groups that have broken up and hands free voices to unserved ones in range, while the
 * fading runs each frame. Voices and groups are tied by id: setting a voice's group to -1 starts
 * its fade-out, and it can be lent again once its level reaches 0.
 */
#include "city/PedestrianBabble.h"

#include <algorithm>

#include "core/QuestAudioManager.h"
#include "platform/audio/AudioLoader.h"
#include "platform/audio/AudioSystem.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/scene/Random.h"
#include "platform/store/Paths.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"

namespace jv {

JV_REGISTER_COMPONENT(PedestrianBabble);

// The first matching word wins. With one clip of each kind the total is 10, so "small" is drawn
// about 60% of the time, "moderate" 30% and "strong" 10%.
float PedestrianBabble::ClipWeight(const AudioClip* clip) {
    if (!clip) return 0.0f;
    const std::string name = ToLower(clip->name());
    if (Contains(name, "small")) return 6.0f;
    if (Contains(name, "moderate")) return 3.0f;
    if (Contains(name, "strong")) return 1.0f;
    return 2.0f;
}

// Clips that were set beforehand take precedence over the folder. With no usable clip the
// component disables itself and has no voices, and RegisterGroup then ignores new groups.
void PedestrianBabble::Start() {
    if (clips.empty()) clips = AudioClipLoader::LoadAllFromFolder((Paths::ResourcesPath() / resourcesFolder).string());
    const bool any = std::any_of(clips.begin(), clips.end(), [](const Ref<AudioClip>& c) { return c.get() != nullptr; });
    if (!any) {
        Log::Warning("PedestrianBabble: nessuna clip in Assets/Resources/" + resourcesFolder + ". Brusio disattivato.");
        SetEnabled(false);
        return;
    }
    if (Camera* cam = Camera::main()) listener = cam->transform();
    else listener = transform();

    clipWeights.clear();
    weightTotal = 0.0f;
    AudioSystem* audio = AudioSystem::Find();
    for (const auto& c : clips) {
        // Empty clips get an entry too, so an index from PickClip fits both clips and clipWeights.
        clipWeights.push_back(ClipWeight(c.get()));
        weightTotal += clipWeights.back();
        // Uploaded now: a group's first voice would otherwise pay for it in its frame.
        if (audio && c) audio->PrepareClip(*c);
    }

    voices.clear();
    // A negative maxVoices would turn into a huge size_t in reserve; clamped, it simply gives no
    // voices.
    voices.reserve(static_cast<size_t>(std::max(maxVoices, 0)));
    for (int i = 0; i < maxVoices; ++i) {
        GameObject* go = GameObject::Create("Babble_" + std::to_string(i));
        go->transform()->SetParent(transform(), false);
        auto* src = go->AddComponent<AudioSource>();
        src->SetPlayOnAwake(false);
        src->SetLoop(true);
        src->SetSpatialBlend(1.0f);
        src->SetRolloffMode(AudioRolloffMode::Linear);
        src->SetMinDistance(minDistance);
        src->SetMaxDistance(maxDistance);
        src->SetDopplerLevel(0.0f);
        src->SetSpread(90.0f);
        src->SetPriority(200);
        src->SetVolume(0.0f);
        voices.push_back(Voice{src, -1, {}, 0.0f});
    }
}

void PedestrianBabble::RegisterGroup(std::span<QuestPedestrian* const> members, Vector3 center) {
    if (!enabled() || members.size() < 2) return;
    Group g;
    g.memberCount = static_cast<int>(std::min(members.size(), g.members.size()));
    for (int i = 0; i < g.memberCount; ++i) g.members[static_cast<size_t>(i)] = members[static_cast<size_t>(i)];
    g.center = center;
    // Ids only count up and are not reused. Voices hold the id rather than a position because
    // PruneGroups shifts the list.
    g.id = nextGroupId_++;
    groups.push_back(g);
    ++stats.groupsRegistered;
}

int PedestrianBabble::VoicesServing() const {
    int n = 0;
    for (const Voice& v : voices) n += v.group >= 0 ? 1 : 0;
    return n;
}

void PedestrianBabble::Update() {
    if (voices.empty()) return;
    const float dt = Time::deltaTime();
    assignTimer -= dt;
    if (assignTimer <= 0.0f) {
        assignTimer = 0.3f;
        // Pruning comes first, so a conversation that has just ended cannot be given a voice in
        // the same round.
        PruneGroups();
        AssignVoices();
        stats.voicesServingMax = std::max(stats.voicesServingMax, VoicesServing());
    }
    const float duck = QuestAudioManager::DuckingMultiplier();
    for (Voice& v : voices) {
        AudioSource* src = v.src.get();
        if (!src) continue;
        const float target = v.group >= 0 ? volume : 0.0f;
        // At the default fadeSpeed of 1.2 per second, rising from 0 to the volume of 0.6 takes
        // half a second.
        v.level = Mathf::MoveTowards(v.level, target, fadeSpeed * dt);
        // Ducking scales the output only. `level` stays the pure fade value, so a ducked voice is
        // not mistaken for a free one.
        src->SetVolume(duck * v.level);
        if (v.level <= 0.0f && src->isPlaying()) src->Stop();
    }
}

void PedestrianBabble::PruneGroups() {
    // Going backwards keeps the remaining indices valid after an erase.
    for (int i = static_cast<int>(groups.size()) - 1; i >= 0; --i) {
        const Group& g = groups[static_cast<size_t>(i)];
        int talking = 0;
        for (int m = 0; m < g.memberCount; ++m) {
            const QuestPedestrian* p = g.members[static_cast<size_t>(m)].get();
            // Being in some conversation is not enough: a pooled citizen may have been reused
            // elsewhere, so the centre must match as well.
            if (p && p->IsInConversationAt(g.center)) ++talking;
        }
        // A group lives while at least two members still talk. Otherwise its voice is released
        // before the erase, since `g` refers into the vector.
        if (talking > 1) continue;
        for (Voice& v : voices)
            if (v.group == g.id) v.group = -1;
        groups.erase(groups.begin() + i);
    }
}

void PedestrianBabble::AssignVoices() {
    const Transform* l = listener.get();
    if (!l) return;
    const Vector3 p = l->position();
    // Groups are taken within maxDistance but released only past √1.2 times that: with 3 m, taken
    // within 3 and released beyond about 3.29. The gap stops a voice from flipping on and off at
    // the edge.
    const float maxSq = maxDistance * maxDistance;
    for (Voice& v : voices)
        if (v.group >= 0 && (v.groupCenter - p).sqrMagnitude() > 1.2f * maxSq) v.group = -1;

    for (const Group& g : groups) {
        if ((g.center - p).sqrMagnitude() > maxSq) continue;
        bool served = false;
        for (const Voice& v : voices) served = served || v.group == g.id;
        if (served) continue;
        // A voice that is still fading out does not count as free, so its clip is never exchanged
        // while it can be heard.
        Voice* free = nullptr;
        for (Voice& v : voices)
            if (v.group < 0 && v.level <= 0.0f && v.src) {
                free = &v;
                break;
            }
        if (!free) continue;
        const int c = PickClip();
        lastClip = c;
        AudioClip* clip = c >= 0 && c < static_cast<int>(clips.size()) ? clips[static_cast<size_t>(c)].get() : nullptr;
        if (!clip) continue;
        free->group = g.id;
        free->groupCenter = g.center;
        AudioSource* src = free->src.get();
        src->transform()->SetPosition(g.center + Vector3(0.0f, 1.55f, 0.0f));
        src->SetClip(clip);
        src->SetPitch(Random::Range(0.95f, 1.05f));
        // A random starting point keeps two groups with the same clip out of step. The max() keeps
        // the range from being empty for a clip of one sample.
        src->SetTimeSamples(Random::Range(0, std::max(clip->samples() - 1, 1)));
        src->Play();
        ++stats.voicesStarted;
    }
}

// Walks down the weights until the draw is used up: for 6, 3 and 1, a value of 0.75 gives 7.5,
// then 1.5, then -1.5, so index 1. The first two attempts reject a repeat of the last clip; the
// third accepts it. If rounding leaves no choice each time, the first non-empty clip is taken.
int PedestrianBabble::PickClip() {
    const int count = static_cast<int>(clipWeights.size());
    for (int attempt = 0; attempt < 3; ++attempt) {
        float r = Random::value() * weightTotal;
        int chosen = -1;
        for (int i = 0; i < count; ++i) {
            r -= clipWeights[static_cast<size_t>(i)];
            if (r <= 0.0f) {
                chosen = i;
                break;
            }
        }
        if (chosen < 0) continue;
        if (attempt < 2 && chosen == lastClip && clips.size() > 1) continue;
        return chosen;
    }
    for (int i = 0; i < static_cast<int>(clips.size()); ++i)
        if (clips[static_cast<size_t>(i)]) return i;
    // Reached only when no clip is left; AssignVoices checks the entry itself and starts nothing.
    return 0;
}

} // namespace jv
