#pragma once
// What the audio system needs from a sound device. The system works out every voice's final gain, pitch and
// direction itself (roll-off, spatial blend, pan, Doppler, groups, listener volume), so a backend only mixes
// voices at a gain, a pitch and a listener-relative direction. Backends live in drivers/ and are installed by
// the host; without one the null backend keeps the clocks going in silence.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/math/Vector3.h"

namespace jv {

// A source of decoded PCM, read front to back (a streamed clip opens one per playing voice).
class PcmStream {
public:
    virtual ~PcmStream() = default;
    virtual int channels() const = 0;
    virtual int frequency() const = 0;
    virtual int64_t frames() const = 0;
    // Reads up to `frames` frames of interleaved float samples; returns the frames read (0 at the end).
    virtual int64_t Read(float* out, int64_t frames) = 0;
    virtual bool Seek(int64_t frame) = 0;
};

using AudioVoiceId = uint32_t; // 0 = no voice

struct AudioVoiceStart {
    uint32_t buffer = 0;                // a clip held in memory (from CreateBuffer), or
    std::unique_ptr<PcmStream> stream;  // a clip played from its file
    int64_t frames = 0;
    int channels = 1;
    int frequency = 44100;
    int64_t startFrame = 0;
    bool loop = false;
};

// A level made of several factors (a stored volume times a clip level times the listener) held to
// [0, 1]: nothing plays above full volume, and NaN is silence.
constexpr float ClampGain(float g) { return g > 0.0f ? (g < 1.0f ? g : 1.0f) : 0.0f; }

struct AudioVoiceMix {
    float gain = 1.0f;
    float pitch = 1.0f;
    // Unit direction to the sound in the listener's frame (x right, y up, z forward).
    Vector3 direction = Vector3::forward();
    bool paused = false;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Uploads interleaved float samples; 0 when the device refuses.
    virtual uint32_t CreateBuffer(const float* samples, int64_t frames, int channels, int frequency) = 0;
    virtual void DestroyBuffer(uint32_t buffer) = 0;
    // Starts a voice; 0 when every voice is busy (the caller may stop a less important one and retry).
    virtual AudioVoiceId StartVoice(AudioVoiceStart&& start, const AudioVoiceMix& mix) = 0;
    virtual void SetVoiceMix(AudioVoiceId id, const AudioVoiceMix& mix) = 0;
    virtual void SetVoiceLoop(AudioVoiceId id, bool loop) = 0;
    virtual void SeekVoice(AudioVoiceId id, int64_t frame) = 0;
    virtual void StopVoice(AudioVoiceId id) = 0;
    // True from start until the voice ends or is stopped (also while it is paused).
    virtual bool VoiceActive(AudioVoiceId id) const = 0;
    virtual int64_t VoiceFrame(AudioVoiceId id) const = 0;
    // Once per frame after the mixes are set: refills streams, and renders (loopback) or counts time (null).
    virtual void Update(float unscaledDeltaTime) = 0;
    virtual int maxVoices() const { return 64; }
};

// A backend's voices in fixed slots that are used again, so that starting a voice allocates nothing. An id
// names a slot and one use of it: the id of a finished voice never finds its slot's next voice.
template <class V>
class VoiceSlots {
public:
    explicit VoiceSlots(int capacity) : slots_(static_cast<size_t>(capacity < 1 ? 1 : (capacity > 255 ? 255 : capacity))) {}

    // A free slot's voice, as its last use left it (the caller resets what it sets), or null when all are busy.
    V* Claim(AudioVoiceId& id) {
        for (size_t i = 0; i < slots_.size(); ++i) {
            Slot& s = slots_[i];
            if (s.used) continue;
            s.used = true;
            s.generation = (s.generation + 1) & 0xFFFFFFu;
            id = (s.generation << 8) | static_cast<AudioVoiceId>(i + 1);
            ++used_;
            return &s.voice;
        }
        return nullptr;
    }
    V* Find(AudioVoiceId id) {
        Slot* s = SlotOf(id);
        return s ? &s->voice : nullptr;
    }
    const V* Find(AudioVoiceId id) const { return const_cast<VoiceSlots*>(this)->Find(id); }
    void Release(AudioVoiceId id) {
        if (Slot* s = SlotOf(id)) {
            s->used = false;
            --used_;
        }
    }
    int used() const { return used_; }
    // f(id, voice) for every voice in use; it returns true to release the voice.
    template <class F> void ForEachUsed(F&& f) {
        for (size_t i = 0; i < slots_.size(); ++i) {
            Slot& s = slots_[i];
            if (!s.used) continue;
            if (f((s.generation << 8) | static_cast<AudioVoiceId>(i + 1), s.voice)) {
                s.used = false;
                --used_;
            }
        }
    }
    // Every slot's voice, used or not (for freeing what they hold).
    template <class F> void ForEachSlot(F&& f) {
        for (Slot& s : slots_) f(s.voice);
    }
    void ReleaseAll() {
        for (Slot& s : slots_) s.used = false;
        used_ = 0;
    }

private:
    struct Slot {
        V voice{};
        uint32_t generation = 0;
        bool used = false;
    };
    Slot* SlotOf(AudioVoiceId id) {
        const uint32_t i = id & 0xFFu;
        if (i == 0 || i > slots_.size()) return nullptr;
        Slot& s = slots_[i - 1];
        return s.used && s.generation == (id >> 8) ? &s : nullptr;
    }
    std::vector<Slot> slots_;
    int used_ = 0;
};

// No sound: voices advance with the clock and end with their clips, so game logic runs without a device.
std::unique_ptr<AudioBackend> CreateNullAudioBackend();

} // namespace jv
