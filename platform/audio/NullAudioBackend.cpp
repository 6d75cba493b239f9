/*
 * Plays no sound but keeps a playback position for each voice, so code that waits on clips works
 * without a device. StartVoice claims a slot and hands out its id, and the setters change the slot
 * through that id. Update moves the positions on, so voices stand still unless it is called.
 * Sample data is not kept; a buffer is just a number.
 */
#include <cmath>

#include "platform/audio/AudioBackend.h"

namespace jv {
namespace {

// Keeps time for every voice so that isPlaying, time and clip ends behave as with a device.
class NullAudioBackend final : public AudioBackend {
public:
    const char* name() const override { return "null"; }
    // Counts up from 1, so the first buffer does not get id 0.
    uint32_t CreateBuffer(const float*, int64_t, int, int) override { return ++nextBuffer_; }
    void DestroyBuffer(uint32_t) override {}

    AudioVoiceId StartVoice(AudioVoiceStart&& start, const AudioVoiceMix& mix) override {
        // An empty clip gets no voice, which also keeps the fmod divisor in Update above zero.
        if (start.frames <= 0) return 0;
        AudioVoiceId id = 0;
        Voice* v = voices_.Claim(id);
        // With no slot to claim the caller gets 0, the same answer as for an empty clip.
        if (!v) return 0;
        *v = {static_cast<double>(start.startFrame), start.frames, start.frequency, start.loop, mix};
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
    void StopVoice(AudioVoiceId id) override { voices_.Release(id); }
    bool VoiceActive(AudioVoiceId id) const override { return voices_.Find(id) != nullptr; }
    int64_t VoiceFrame(AudioVoiceId id) const override {
        const Voice* v = voices_.Find(id);
        return v ? static_cast<int64_t>(v->position) : 0;
    }

    void Update(float dt) override {
        voices_.ForEachUsed([dt](AudioVoiceId, Voice& v) {
            // Position counts the clip's own frames, as a double so that fractions carry over: 0.5
            // s at 44100 Hz and pitch 1 adds 22050.
            if (!v.mix.paused) v.position += static_cast<double>(dt) * v.frequency * v.mix.pitch;
            if (v.position >= static_cast<double>(v.frames)) {
                if (!v.loop) return true;
                // Keeps the overshoot so that loops do not drift: position 1050 in a clip of 1000
                // frames goes on at 50.
                v.position = std::fmod(v.position, static_cast<double>(v.frames));
            }
            return false;
        });
    }

private:
    struct Voice {
        double position = 0.0;
        int64_t frames = 0;
        int frequency = 44100;
        bool loop = false;
        AudioVoiceMix mix;
    };
    Voice* Find(AudioVoiceId id) { return voices_.Find(id); }
    VoiceSlots<Voice> voices_{maxVoices()};
    uint32_t nextBuffer_ = 0;
};

} // namespace

std::unique_ptr<AudioBackend> CreateNullAudioBackend() { return std::make_unique<NullAudioBackend>(); }

} // namespace jv
