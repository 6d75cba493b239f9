#pragma once
// Named volume nodes that sources send to. A group's volume multiplies down to its children.
#include <string>
#include <string_view>

#include "platform/scene/Object.h"

namespace jv {

class AudioMixerGroup final : public Object {
public:
    AudioMixerGroup(std::string name, AudioMixerGroup* parent);
    ~AudioMixerGroup() override;

    static AudioMixerGroup* Create(std::string name, AudioMixerGroup* parent = nullptr);
    // The first live group with this name, or null.
    static AudioMixerGroup* Find(std::string_view name);

    // Linear gain, 0 or more (1 leaves the sound as it is).
    float volume() const { return volume_; }
    void SetVolume(float v) { volume_ = v > 0.0f ? v : 0.0f; }
    float volumeDecibels() const;
    // -80 dB and below is silence.
    void SetVolumeDecibels(float db);
    AudioMixerGroup* parent() const { return parent_.get(); }
    void SetParent(AudioMixerGroup* p);
    // This group's volume times its ancestors'.
    float effectiveVolume() const;

protected:
    void OnMarkedDestroyed() override;

private:
    float volume_ = 1.0f;
    Ref<AudioMixerGroup> parent_;
};

} // namespace jv
