#pragma once
// The per-engine audio service: owns the backend, places sources and the listener after LateUpdate, mixes
// roll-off, spatial blend, pan, Doppler, groups and the listener volume into each voice, and takes finished
// file loads over on the main loop.
//   Engine::Current().Service<AudioSystem>()
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioLoader.h"
#include "platform/scene/Engine.h"

namespace jv {

class AudioSource;
class AudioListener;
class AudioMixerGroup;

class AudioSystem final : public EngineSystem {
public:
    using BackendFactory = std::function<std::unique_ptr<AudioBackend>()>;

    AudioSystem();
    ~AudioSystem() override;

    static AudioSystem& Get() { return Engine::Current().Service<AudioSystem>(); }
    // Null when there is no engine or the service was never made.
    static AudioSystem* Find();

    // The backend every new engine starts with (the host sets it once; default: the null backend).
    static void SetDefaultBackendFactory(BackendFactory f);
    // Replaces this engine's backend; whatever was playing stops.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }

    // The listener in use this frame (null: the origin).
    AudioListener* listener() const;

    // Uploads an in-memory clip to the device now rather than on its first play (a long clip's upload is
    // a frame's worth of work); false when the device refuses it. Streamed clips need nothing.
    bool PrepareClip(AudioClip& clip);

    void BeforeUpdate() override;
    void AfterLateUpdate() override;

    // --- internal, used by the audio classes ---
    AudioVoiceId StartVoice(AudioSource& src, AudioClip& clip, int64_t startFrame, bool loop, float volumeScale);
    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    void Register(AudioListener* l);
    void Unregister(AudioListener* l);
    void Register(AudioMixerGroup* g);
    void Unregister(AudioMixerGroup* g);
    AudioMixerGroup* FindGroup(std::string_view name) const;
    void ReleaseClip(AudioClip& clip);
    std::shared_ptr<AudioClipRequest> QueueLoad(std::string path, bool stream, std::function<void(AudioClip*)> done);
    void FinishPendingLoads();
    std::map<std::string, Ref<AudioClip>>& folderCache() { return folderCache_; }
    // Decodes (or, for a stream, probes) on the calling thread; null with a warning on failure.
    AudioClip* LoadNow(const std::string& address, bool stream);

private:
    struct Job;
    struct Decoded;
    void WorkerLoop();
    void TakeOverLoads();
    void UpdateListener(float dt);
    void MixSource(AudioSource& s, float dt);
    AudioVoiceMix Mix(const AudioSource& s, float volumeScale, float dopplerPitch) const;
    AudioClip* MakeClip(const std::string& path, bool stream, const audiofile::Info& info,
                        std::vector<float>&& samples);
    bool StealVoiceFor(int priority);

    std::unique_ptr<AudioBackend> backend_;
    uint64_t backendSerial_ = 0;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    std::vector<AudioMixerGroup*> groups_;
    std::map<std::string, Ref<AudioClip>> folderCache_;
    Vector3 listenerPos_;
    Quaternion listenerRotInv_ = Quaternion::identity();
    Vector3 listenerVel_;
    bool hasListenerPos_ = false;

    // Asynchronous loads: jobs go to one worker thread; results come back for the main loop.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::unique_ptr<Job>> jobs_;
    std::vector<std::unique_ptr<Job>> finished_;
    int busy_ = 0;
    bool quit_ = false;
    std::thread worker_;
};

} // namespace jv
