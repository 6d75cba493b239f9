/*
 * Builds a tree of named gain nodes: a group holds a linear volume and a link to its parent, and
 * the effective volume is the product up that chain. Create registers the group with the audio
 * system so Find can see it, and destruction takes it out again.
 */
#include "platform/audio/AudioMixerGroup.h"

#include <cmath>

#include "platform/audio/AudioSystem.h"

namespace jv {

AudioMixerGroup::AudioMixerGroup(std::string name, AudioMixerGroup* parent) : parent_(parent) {
    SetName(std::move(name));
}

AudioMixerGroup::~AudioMixerGroup() = default;

AudioMixerGroup* AudioMixerGroup::Create(std::string name, AudioMixerGroup* parent) {
    auto* g = Engine::Current().CreateAsset<AudioMixerGroup>(std::move(name), parent);
    AudioSystem::Get().Register(g);
    return g;
}

AudioMixerGroup* AudioMixerGroup::Find(std::string_view name) {
    auto* sys = AudioSystem::Find();
    return sys ? sys->FindGroup(name) : nullptr;
}

float AudioMixerGroup::volumeDecibels() const {
    // Gains of 0.0001 and below read as -80 dB, which keeps log10 away from zero; a gain of 0.5
    // gives about -6 dB.
    return volume_ > 0.0001f ? 20.0f * std::log10(volume_) : -80.0f;
}

void AudioMixerGroup::SetVolumeDecibels(float db) {
    SetVolume(db <= -80.0f ? 0.0f : std::pow(10.0f, db / 20.0f));
}

// A parent whose chain already contains this group is refused and the old parent stays; null makes
// the group a root.
void AudioMixerGroup::SetParent(AudioMixerGroup* p) {
    // A loop would make every volume in it undefined.
    for (AudioMixerGroup* a = p; a; a = a->parent())
        if (a == this) return;
    parent_ = p;
}

float AudioMixerGroup::effectiveVolume() const {
    float v = volume_;
    for (AudioMixerGroup* a = parent(); a; a = a->parent()) v *= a->volume_;
    return v;
}

void AudioMixerGroup::OnMarkedDestroyed() {
    if (auto* sys = AudioSystem::Find()) sys->Unregister(this);
}

} // namespace jv
