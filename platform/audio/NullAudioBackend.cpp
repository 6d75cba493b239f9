#include <cmath>
#include <unordered_map>

#include "platform/audio/AudioBackend.h"

namespace jv {
namespace {

// Keeps time for every voice so that isPlaying, time and clip ends behave as with a device.
class NullAudioBackend final : public AudioBackend {
public:
    const char* name() const override { return "null"; }
    uint32_t CreateBuffer(const float*, int64_t, int, int) override { return ++nextBuffer_; }
    void DestroyBuffer(uint32_t) override {}

    AudioVoiceId StartVoice(AudioVoiceStart&& start, const AudioVoiceMix& mix) override {
        if (static_cast<int>(voices_.size()) >= maxVoices() || start.frames <= 0) return 0;
        AudioVoiceId id = ++nextVoice_;
        voices_[id] = {static_cast<double>(start.startFrame), start.frames, start.frequency, start.loop, mix};
        return id;
    }
    void SetVoiceMix(AudioVoiceId id, const AudioVoiceMix& mix) override {
        if (auto* v = Find(id)) v->mix = mix;
    }
    void SetVoiceLoop(AudioVoiceId id, bool loop) override {
        if (auto* v = Find(id)) v->loop = loop;
    }
    void SeekVoice(AudioVoiceId id, int64_t frame) override {
        if (auto* v = Find(id)) v->position = static_cast<double>(frame);
    }
    void StopVoice(AudioVoiceId id) override { voices_.erase(id); }
    bool VoiceActive(AudioVoiceId id) const override { return voices_.count(id) > 0; }
    int64_t VoiceFrame(AudioVoiceId id) const override {
        auto it = voices_.find(id);
        return it == voices_.end() ? 0 : static_cast<int64_t>(it->second.position);
    }

    void Update(float dt) override {
        for (auto it = voices_.begin(); it != voices_.end();) {
            Voice& v = it->second;
            if (!v.mix.paused) v.position += static_cast<double>(dt) * v.frequency * v.mix.pitch;
            if (v.position >= static_cast<double>(v.frames)) {
                if (!v.loop) {
                    it = voices_.erase(it);
                    continue;
                }
                v.position = std::fmod(v.position, static_cast<double>(v.frames));
            }
            ++it;
        }
    }

private:
    struct Voice {
        double position;
        int64_t frames;
        int frequency;
        bool loop;
        AudioVoiceMix mix;
    };
    Voice* Find(AudioVoiceId id) {
        auto it = voices_.find(id);
        return it == voices_.end() ? nullptr : &it->second;
    }
    std::unordered_map<AudioVoiceId, Voice> voices_;
    uint32_t nextBuffer_ = 0;
    AudioVoiceId nextVoice_ = 0;
};

} // namespace

std::unique_ptr<AudioBackend> CreateNullAudioBackend() { return std::make_unique<NullAudioBackend>(); }

} // namespace jv
