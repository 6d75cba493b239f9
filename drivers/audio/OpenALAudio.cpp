#include "drivers/audio/OpenALAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/text/Log.h"

namespace jv {
namespace {

// Half a second queued, in small chunks: a refill decodes a few milliseconds of sound, not a frame's budget.
constexpr int kStreamBuffers = 12;
constexpr int64_t kStreamChunkFrames = 2048;
// A start or a seek queues a fifth of a second and each service tops up two chunks (twice what a 20 Hz frame
// plays), so a new track's first frame does not decode the whole half second.
constexpr int kStartChunks = 4;
constexpr int kRefillChunks = 2;
constexpr int kVoiceLimit = 64;

ALenum FloatFormat(int channels) { return channels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32; }

// Everything both devices share: buffers, voices, streaming. Base is AudioBackend or LoopbackAudioBackend.
template <class Base>
class OpenALBackend : public Base {
public:
    ~OpenALBackend() override { Close(); }

    uint32_t CreateBuffer(const float* samples, int64_t frames, int channels, int frequency) override {
        if (!Use() || frames <= 0 || (channels != 1 && channels != 2)) return 0;
        ALuint b = 0;
        alGetError();
        alGenBuffers(1, &b);
        alBufferData(b, FloatFormat(channels), samples, static_cast<ALsizei>(frames * channels * sizeof(float)),
                     frequency);
        if (alGetError() != AL_NO_ERROR) {
            if (b) alDeleteBuffers(1, &b);
            return 0;
        }
        return b;
    }

    void DestroyBuffer(uint32_t buffer) override {
        if (!Use() || !buffer) return;
        ALuint b = buffer;
        alDeleteBuffers(1, &b);
    }

    AudioVoiceId StartVoice(AudioVoiceStart&& start, const AudioVoiceMix& mix) override {
        if (!Use() || start.frames <= 0) return 0;
        if (start.stream && start.stream->channels() != 1 && start.stream->channels() != 2) return 0;
        AudioVoiceId id = 0;
        Voice* slot = voices_.Claim(id);
        if (!slot) return 0;
        // A slot keeps its source (and stream buffers) from one voice to the next.
        Voice& v = *slot;
        alGetError();
        if (!v.src) {
            alGenSources(1, &v.src);
            if (alGetError() != AL_NO_ERROR) {
                v.src = 0;
                voices_.Release(id);
                return 0;
            }
            alSourcei(v.src, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(v.src, AL_MAX_GAIN, 1.0f);
        }
        v.frames = start.frames;
        v.loop = start.loop;
        v.eof = false;
        v.paused = false;
        v.readFrame = 0;
        v.queuedStarts.clear();
        v.freeBuffers.clear();
        if (start.stream) {
            v.stream = std::move(start.stream);
            v.channels = v.stream->channels();
            v.frequency = v.stream->frequency();
            if (!v.buffersMade) {
                alGenBuffers(kStreamBuffers, v.buffers);
                v.buffersMade = true;
                v.freeBuffers.reserve(kStreamBuffers);
            }
            alSourcei(v.src, AL_LOOPING, AL_FALSE);
            v.scratch.resize(static_cast<size_t>(kStreamChunkFrames * v.channels));
            v.stream->Seek(start.startFrame);
            v.readFrame = start.startFrame;
            for (ALuint b : v.buffers) v.freeBuffers.push_back(b);
            Fill(v, kStartChunks);
        } else {
            v.stream.reset();
            alSourcei(v.src, AL_BUFFER, static_cast<ALint>(start.buffer));
            alSourcei(v.src, AL_LOOPING, start.loop ? AL_TRUE : AL_FALSE);
            alSourcei(v.src, AL_SAMPLE_OFFSET, static_cast<ALint>(start.startFrame));
        }
        Apply(v, mix);
        if (!v.paused) alSourcePlay(v.src);
        if (alGetError() != AL_NO_ERROR) {
            Release(id, v);
            return 0;
        }
        return id;
    }

    void SetVoiceMix(AudioVoiceId id, const AudioVoiceMix& mix) override {
        if (Voice* v = Find(id); v && Use()) Apply(*v, mix);
    }

    void SetVoiceLoop(AudioVoiceId id, bool loop) override {
        Voice* v = Find(id);
        if (!v || !Use()) return;
        v->loop = loop;
        if (!v->stream) alSourcei(v->src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }

    void SeekVoice(AudioVoiceId id, int64_t frame) override {
        Voice* v = Find(id);
        if (!v || !Use()) return;
        frame = std::clamp<int64_t>(frame, 0, std::max<int64_t>(v->frames - 1, 0));
        if (!v->stream) {
            alSourcei(v->src, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
            return;
        }
        // Drop what is queued and refill from the new place.
        alSourceStop(v->src);
        alSourcei(v->src, AL_BUFFER, 0);
        v->queuedStarts.clear();
        v->freeBuffers.assign(std::begin(v->buffers), std::end(v->buffers));
        v->stream->Seek(frame);
        v->readFrame = frame;
        v->eof = false;
        Fill(*v, kStartChunks);
        if (!v->paused) alSourcePlay(v->src);
    }

    void StopVoice(AudioVoiceId id) override {
        Voice* v = voices_.Find(id);
        if (!v || !Use()) return;
        Release(id, *v);
    }

    bool VoiceActive(AudioVoiceId id) const override {
        const Voice* v = voices_.Find(id);
        return v && !Ended(*v);
    }

    int64_t VoiceFrame(AudioVoiceId id) const override {
        const Voice* found = voices_.Find(id);
        if (!found || !const_cast<OpenALBackend*>(this)->Use()) return 0;
        const Voice& v = *found;
        ALint offset = 0;
        alGetSourcei(v.src, AL_SAMPLE_OFFSET, &offset);
        if (!v.stream) return offset;
        int64_t base = v.queuedStarts.empty() ? v.readFrame : v.queuedStarts.front();
        int64_t f = base + offset;
        return v.frames > 0 ? f % v.frames : f;
    }

    int maxVoices() const override { return kVoiceLimit; }

protected:
    // At most one entry per stream buffer, so a fixed ring: no allocation as buffers cycle.
    class StartRing {
    public:
        bool empty() const { return count_ == 0; }
        int64_t front() const { return at_[head_]; }
        void clear() { head_ = count_ = 0; }
        void pop_front() {
            head_ = (head_ + 1) % kStreamBuffers;
            --count_;
        }
        void push_back(int64_t v) {
            if (count_ == kStreamBuffers) pop_front();
            at_[(head_ + count_++) % kStreamBuffers] = v;
        }

    private:
        int64_t at_[kStreamBuffers] = {};
        int head_ = 0, count_ = 0;
    };
    struct Voice {
        ALuint src = 0;
        std::unique_ptr<PcmStream> stream;
        ALuint buffers[kStreamBuffers] = {};
        bool buffersMade = false;
        std::vector<ALuint> freeBuffers;
        StartRing queuedStarts; // stream frame at which each queued buffer begins
        std::vector<float> scratch;
        int64_t frames = 0;
        int64_t readFrame = 0;
        int channels = 1;
        int frequency = 44100;
        bool loop = false;
        bool eof = false;
        bool paused = false;
    };

    bool Open(ALCdevice* device, const ALCint* attrs) {
        device_ = device;
        if (!device_) return false;
        context_ = alcCreateContext(device_, attrs);
        if (!context_ || !alcMakeContextCurrent(context_)) {
            Close();
            return false;
        }
        // Distance, direction and Doppler are worked out by the audio system.
        alDistanceModel(AL_NONE);
        alDopplerFactor(0.0f);
        return true;
    }

    void Close() {
        if (context_ && Use()) {
            voices_.ForEachSlot([this](Voice& v) { Free(v); });
            voices_.ReleaseAll();
        }
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        if (context_) alcDestroyContext(context_);
        if (device_) alcCloseDevice(device_);
        context_ = nullptr;
        device_ = nullptr;
    }

    bool Use() {
        if (!context_) return false;
        return alcGetCurrentContext() == context_ || alcMakeContextCurrent(context_);
    }

    // Unqueues played stream buffers, refills them, restarts a stream that ran dry, frees ended voices.
    void Service() {
        if (!Use()) return;
        voices_.ForEachUsed([this](AudioVoiceId, Voice& v) {
            if (v.stream) {
                ALint processed = 0;
                alGetSourcei(v.src, AL_BUFFERS_PROCESSED, &processed);
                while (processed-- > 0) {
                    ALuint b = 0;
                    alSourceUnqueueBuffers(v.src, 1, &b);
                    v.freeBuffers.push_back(b);
                    if (!v.queuedStarts.empty()) v.queuedStarts.pop_front();
                }
                Fill(v, kRefillChunks);
                ALint state = 0;
                alGetSourcei(v.src, AL_SOURCE_STATE, &state);
                if (state == AL_STOPPED && !v.queuedStarts.empty() && !v.paused) alSourcePlay(v.src);
            }
            if (!Ended(v)) return false;
            Quiet(v);
            return true;
        });
    }

    ALCdevice* device_ = nullptr;

private:
    bool Ended(const Voice& v) const {
        if (!context_) return true;
        ALint state = 0;
        alGetSourcei(v.src, AL_SOURCE_STATE, &state);
        if (state != AL_STOPPED) return false;
        // A stream that stopped with data still to come only ran dry; it restarts on the next service.
        return !v.stream || (v.eof && v.queuedStarts.empty()) || (v.eof && AllProcessed(v));
    }

    bool AllProcessed(const Voice& v) const {
        ALint queued = 0, processed = 0;
        alGetSourcei(v.src, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(v.src, AL_BUFFERS_PROCESSED, &processed);
        return processed >= queued;
    }

    // Decodes and queues up to `chunks` of the free buffers.
    void Fill(Voice& v, int chunks) {
        for (; chunks > 0 && !v.eof && !v.freeBuffers.empty(); --chunks) {
            int64_t got = 0;
            int64_t chunkStart = v.readFrame;
            while (got < kStreamChunkFrames) {
                int64_t n = v.stream->Read(v.scratch.data() + got * v.channels, kStreamChunkFrames - got);
                got += n;
                v.readFrame += n;
                if (n > 0) continue;
                if (!v.loop || v.readFrame == 0 || !v.stream->Seek(0)) break;
                v.readFrame = 0;
            }
            if (got == 0) {
                v.eof = true;
                break;
            }
            ALuint b = v.freeBuffers.back();
            v.freeBuffers.pop_back();
            alBufferData(b, FloatFormat(v.channels), v.scratch.data(),
                         static_cast<ALsizei>(got * v.channels * sizeof(float)), v.frequency);
            alSourceQueueBuffers(v.src, 1, &b);
            v.queuedStarts.push_back(chunkStart);
            if (got < kStreamChunkFrames) v.eof = true;
        }
    }

    void Apply(Voice& v, const AudioVoiceMix& mix) {
        // A pitch of 0 holds the sound where it is.
        bool hold = mix.paused || mix.pitch < 0.001f;
        alSourcef(v.src, AL_GAIN, ClampGain(mix.gain));
        alSourcef(v.src, AL_PITCH, std::max(mix.pitch, 0.001f));
        // Our frame is left-handed with z forward; OpenAL's listener looks down -z.
        alSource3f(v.src, AL_POSITION, mix.direction.x, mix.direction.y, -mix.direction.z);
        if (hold != v.paused) {
            v.paused = hold;
            if (hold)
                alSourcePause(v.src);
            else
                alSourcePlay(v.src);
        }
    }

    // Ends a voice and leaves its source ready for the slot's next one (rewound: a fresh start, even paused,
    // is not taken for a finished voice).
    void Quiet(Voice& v) {
        if (v.src) {
            alSourceStop(v.src);
            alSourcei(v.src, AL_BUFFER, 0);
            alSourceRewind(v.src);
        }
        v.stream.reset();
        v.queuedStarts.clear();
        v.freeBuffers.clear();
    }

    void Release(AudioVoiceId id, Voice& v) {
        Quiet(v);
        voices_.Release(id);
    }

    // Gives the slot's device objects back (when the device closes).
    void Free(Voice& v) {
        Quiet(v);
        if (v.src) alDeleteSources(1, &v.src);
        if (v.buffersMade) alDeleteBuffers(kStreamBuffers, v.buffers);
        v.src = 0;
        v.buffersMade = false;
    }

    Voice* Find(AudioVoiceId id) { return voices_.Find(id); }

    ALCcontext* context_ = nullptr;
    VoiceSlots<Voice> voices_{kVoiceLimit};
};

class DeviceBackend final : public OpenALBackend<AudioBackend> {
public:
    bool Init(const std::string& deviceName) {
        return Open(alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str()), nullptr);
    }
    const char* name() const override { return "openal-device"; }
    void Update(float) override { Service(); }
};

class LoopbackBackend final : public OpenALBackend<LoopbackAudioBackend> {
public:
    bool Init(const LoopbackAudioOptions& o) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !render_) return false;
        channels_ = o.channels == 1 ? 1 : 2;
        frequency_ = std::clamp(o.frequency, 8000, 192000);
        capture_ = o.capture;
        // Plain float output: no HRTF, no limiter, so levels in the render are the levels we asked for.
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, channels_ == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, frequency_,
                                ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
        if (!Open(open(nullptr), attrs)) return false;
        chunk_.resize(static_cast<size_t>(kRenderChunk * channels_));
        return true;
    }

    const char* name() const override { return "openal-loopback"; }
    const std::vector<float>& rendered() const override { return rendered_; }
    void ClearRendered() override { rendered_.clear(); }
    void SetCapture(bool on) override { capture_ = on; }
    int channels() const override { return channels_; }
    int frequency() const override { return frequency_; }

    void Update(float dt) override {
        // Whole frames only; the remainder carries to the next engine frame so time never drifts.
        carry_ += static_cast<double>(dt) * frequency_;
        auto frames = static_cast<int64_t>(std::floor(carry_));
        carry_ -= static_cast<double>(frames);
        Render(frames);
    }

    void Render(int64_t frames) override {
        Service();
        if (!Use()) return;
        // Small slices, so that streams are refilled before they can run dry.
        while (frames > 0) {
            int64_t n = std::min<int64_t>(frames, kRenderChunk);
            render_(device_, chunk_.data(), static_cast<ALCsizei>(n));
            if (capture_) rendered_.insert(rendered_.end(), chunk_.begin(), chunk_.begin() + n * channels_);
            frames -= n;
            Service();
        }
    }

private:
    static constexpr int64_t kRenderChunk = 1024;
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    std::vector<float> chunk_;
    std::vector<float> rendered_;
    double carry_ = 0.0;
    int channels_ = 2;
    int frequency_ = 44100;
    bool capture_ = true;
};

} // namespace

namespace {

// What the sound libraries print to standard error while the device opens (ALSA writes about nine
// lines on a machine without a sound card), caught so that it reaches the log once, as one warning.
class StderrCapture {
public:
    StderrCapture() {
        file_ = std::tmpfile();
        std::fflush(stderr);
        saved_ = file_ ? ::dup(STDERR_FILENO) : -1;
        if (saved_ >= 0 && ::dup2(::fileno(file_), STDERR_FILENO) < 0) {
            ::close(saved_);
            saved_ = -1;
        }
    }
    ~StderrCapture() { Restore(); }
    // Puts standard error back and returns the lines written meanwhile.
    std::vector<std::string> Restore() {
        std::vector<std::string> lines;
        if (saved_ < 0) {
            if (file_) std::fclose(file_);
            file_ = nullptr;
            return lines;
        }
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
        std::rewind(file_);
        char buf[512];
        while (std::fgets(buf, sizeof buf, file_)) {
            std::string line(buf);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (!line.empty()) lines.push_back(std::move(line));
        }
        std::fclose(file_);
        file_ = nullptr;
        return lines;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

std::string Summary(const std::vector<std::string>& lines) {
    if (lines.empty()) return "";
    std::string s = " (the sound libraries said: \"" + lines.back() + "\"";
    if (lines.size() > 1) s += " and " + std::to_string(lines.size() - 1) + " lines more";
    return s + ")";
}

} // namespace

std::unique_ptr<AudioBackend> CreateOpenALDeviceBackend(const std::string& deviceName) {
    auto b = std::make_unique<DeviceBackend>();
    StderrCapture capture;
    const bool opened = b->Init(deviceName);
    const std::vector<std::string> noise = capture.Restore();
    if (!opened) {
        Log::Warning("[Audio] no sound device could be opened; playing silently" + Summary(noise));
        return nullptr;
    }
    if (!noise.empty()) Log::Warning("[Audio] the sound device opened with complaints" + Summary(noise));
    return b;
}

std::unique_ptr<LoopbackAudioBackend> CreateOpenALLoopbackBackend(const LoopbackAudioOptions& options) {
    auto b = std::make_unique<LoopbackBackend>();
    if (!b->Init(options)) {
        Log::Warning("[Audio] the loopback audio device is not available");
        return nullptr;
    }
    return b;
}

} // namespace jv
