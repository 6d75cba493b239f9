/*
 * Runs the sound of one engine: starts backend voices for sources, works out their gain,
 * direction, pitch and pause state, and loads clips. A frame begins by taking over finished loads;
 * after LateUpdate it places the listener, mixes the sources that have voices, then updates the
 * backend. Asynchronous loads pass from a queue through one worker thread, which only reads files,
 * to a finished list that the main loop turns into clips and callbacks. The mutex guards those two
 * lists, the busy count and the quit flag. Sources, voices and clips are used without it, so they
 * must stay on the engine's thread.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/AudioSource.h"
#include "platform/text/Log.h"

namespace jv {
namespace {

// Host configuration, not game state: it outlives engines on purpose.
AudioSystem::BackendFactory& DefaultFactory() {
    static AudioSystem::BackendFactory f;
    return f;
}

// Serials start at 1 and are shared by all engines in the process. A clip stores the serial with
// its buffer handle, so a handle from one backend is not taken for a buffer of another.
uint64_t NextBackendSerial() {
    static uint64_t serial = 0;
    return ++serial;
}

constexpr float kSpeedOfSound = 343.0f;

// With distances 1 and 5, a sound at distance 2 gets 0.75 in linear mode and 0.5 in logarithmic
// mode. At distance 10 linear gives 0, while logarithmic holds at 1/5 = 0.2.
float Attenuation(const AudioSource& s, float distance) {
    // The floor keeps the logarithmic curve from being zero everywhere when minDistance is 0. A
    // maximum below the minimum is raised to it, so the range is never negative.
    float minD = std::max(s.minDistance(), 0.0001f);
    float maxD = std::max(s.maxDistance(), minD);
    if (distance <= minD) return 1.0f;
    if (s.rolloffMode() == AudioRolloffMode::Linear)
        return maxD > minD ? Mathf::Clamp01(1.0f - (distance - minD) / (maxD - minD)) : 0.0f;
    return minD / std::min(distance, maxD);
}

} // namespace

// One asynchronous load, with a single owner at a time: the queue, then the worker, then the
// finished list. The worker fills in ok, error, info and samples; the request's results and the
// callback are left to the main loop.
struct AudioSystem::Job {
    std::string path;
    bool stream = false;
    std::shared_ptr<AudioClipRequest> request;
    std::function<void(AudioClip*)> done;
    bool ok = false;
    std::string error;
    audiofile::Info info;
    std::vector<float> samples;
};

AudioSystem::AudioSystem() {
    auto& f = DefaultFactory();
    SetBackend(f ? f() : nullptr);
    sources_.reserve(64);
}

AudioSystem::~AudioSystem() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot test the flag, miss the notification and then
        // sleep forever.
        quit_ = true;
    }
    wake_.notify_all();
    // The worker uses this object's members, so it must end before they do. A file being read is
    // finished first; jobs still queued are dropped and their callbacks never run.
    if (worker_.joinable()) worker_.join();
    // Leaves no source holding ids of voices whose backend is about to go.
    for (AudioSource* s : sources_) s->voices_.clear();
    backend_.reset();
}

AudioSystem* AudioSystem::Find() {
    return Engine::Exists() ? Engine::Current().FindSystem<AudioSystem>() : nullptr;
}

void AudioSystem::SetDefaultBackendFactory(BackendFactory f) { DefaultFactory() = std::move(f); }

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    // Voices are stopped while the old backend is still in place, because their ids belong to it.
    // In the constructor there is no backend yet and this is skipped.
    if (backend_)
        for (AudioSource* s : sources_) s->StopVoices();
    // Null selects the null backend, so backend_ can be used without a check once construction is
    // done.
    backend_ = backend ? std::move(backend) : CreateNullAudioBackend();
    // Clips re-upload to the new device on their next play.
    backendSerial_ = NextBackendSerial();
}

AudioListener* AudioSystem::listener() const {
    // The first registered listener that is active wins, so registration order decides between
    // several.
    for (AudioListener* l : listeners_)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

void AudioSystem::Register(AudioSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void AudioSystem::Unregister(AudioSource* s) { std::erase(sources_, s); }
void AudioSystem::Register(AudioListener* l) {
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}
void AudioSystem::Unregister(AudioListener* l) { std::erase(listeners_, l); }
void AudioSystem::Register(AudioMixerGroup* g) { groups_.push_back(g); }
void AudioSystem::Unregister(AudioMixerGroup* g) { std::erase(groups_, g); }

AudioMixerGroup* AudioSystem::FindGroup(std::string_view name) const {
    for (AudioMixerGroup* g : groups_)
        if (g->alive() && g->name() == name) return g;
    return nullptr;
}

// Voices stop before the buffer is destroyed, since they may still be playing from it. Both the
// main voice and one-shots of this clip are dropped, whichever source holds them.
void AudioSystem::ReleaseClip(AudioClip& clip) {
    for (AudioSource* s : sources_) {
        for (auto& v : s->voices_)
            if (v.clip == &clip) backend_->StopVoice(v.id);
        std::erase_if(s->voices_, [&clip](const AudioSource::Voice& v) { return v.clip == &clip; });
    }
    // A handle made by an earlier backend means nothing to this one, so it is only forgotten, not
    // destroyed.
    if (clip.deviceBuffer && clip.deviceBufferOwner == backendSerial_) backend_->DestroyBuffer(clip.deviceBuffer);
    clip.deviceBuffer = 0;
}

// ---------------------------------------------------------------- voices

bool AudioSystem::PrepareClip(AudioClip& clip) {
    if (clip.streamed() || clip.samples() <= 0) return true;
    // A buffer counts only if this backend made it; after a backend change the clip is uploaded
    // again.
    if (clip.deviceBuffer && clip.deviceBufferOwner == backendSerial_) return true;
    clip.deviceBuffer = backend_->CreateBuffer(clip.data().data(), clip.samples(), clip.channels(), clip.frequency());
    clip.deviceBufferOwner = backendSerial_;
    return clip.deviceBuffer != 0;
}

// Returns 0 when nothing could start: an empty clip, a refused upload, a stream that will not
// open, or no voice free even after one was stolen. The caller records the voice on its source, so
// StealVoiceFor cannot see this voice yet.
AudioVoiceId AudioSystem::StartVoice(AudioSource& src, AudioClip& clip, int64_t startFrame, bool loop,
                                     float volumeScale) {
    if (clip.samples() <= 0 || !PrepareClip(clip)) return 0;
    // A start hands its stream over, so a retry after stealing a voice needs a fresh one.
    auto makeStart = [&](AudioVoiceStart& start) {
        start.frames = clip.samples();
        start.channels = clip.channels();
        start.frequency = clip.frequency();
        start.startFrame = std::clamp<int64_t>(startFrame, 0, std::max<int64_t>(start.frames - 1, 0));
        start.loop = loop;
        start.buffer = clip.streamed() ? 0 : clip.deviceBuffer;
        if (!clip.streamed()) return true;
        start.stream = clip.OpenStream();
        if (start.stream) return true;
        Log::Warning("[Audio] cannot open the stream of " + clip.name() + ": " + clip.streamPath());
        return false;
    };
    // The first render already hears the voice where it stands.
    AudioVoiceMix mix = Mix(src, volumeScale, 1.0f);
    AudioVoiceStart first;
    if (!makeStart(first)) return 0;
    AudioVoiceId id = backend_->StartVoice(std::move(first), mix);
    // One voice at most is stolen per start, and there is a single retry.
    if (!id && StealVoiceFor(src.priority())) {
        AudioVoiceStart again;
        if (makeStart(again)) id = backend_->StartVoice(std::move(again), mix);
    }
    return id;
}

// Takes the oldest voice of the source with the highest priority number, provided that is not
// below the number asked for; on a tie the first registered source loses. A start at 128 facing
// sources at 64, 128 and 200 takes from the one at 200. If only the source at 64 has voices,
// nothing is stolen.
bool AudioSystem::StealVoiceFor(int priority) {
    AudioSource* victim = nullptr;
    size_t index = 0;
    for (AudioSource* s : sources_) {
        if (s->priority() < priority || s->voices_.empty()) continue;
        if (!victim || s->priority() > victim->priority()) {
            victim = s;
            index = 0; // its oldest voice
        }
    }
    if (!victim) return false;
    backend_->StopVoice(victim->voices_[index].id);
    victim->voices_.erase(victim->voices_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

AudioVoiceMix AudioSystem::Mix(const AudioSource& s, float volumeScale, float dopplerPitch) const {
    AudioVoiceMix mix;
    // Undoing the listener's rotation gives the offset in the listener's own axes, so turning the
    // listener moves the sound around it.
    Vector3 rel = listenerRotInv_ * (s.transform()->position() - listenerPos_);
    float distance = rel.magnitude();
    float blend = s.spatialBlend();
    // The blend fades distance in: a blend of 0.25 with an attenuation of 0.5 gives 0.75 + 0.125 =
    // 0.875.
    float distanceGain = 1.0f - blend + blend * Attenuation(s, distance);

    Vector3 dir3 = distance > 0.0001f ? rel / distance : Vector3::forward();
    // Spread pulls the direction towards straight ahead: 90 degrees goes half way, 180 and more
    // all the way.
    float spread = std::min(s.spread() / 180.0f, 1.0f);
    if (spread > 0.0f) dir3 = Vector3::LerpUnclamped(dir3, Vector3::forward(), spread);
    float pan = s.panStereo();
    // The 2D direction has unit length with pan as its sideways part: a pan of 0.6 gives (0.6, 0,
    // 0.8).
    Vector3 dir2{pan, 0.0f, std::sqrt(std::max(0.0f, 1.0f - pan * pan))};
    Vector3 dir = Vector3::LerpUnclamped(dir2, dir3, blend);
    // The lerp kept only (1 - blend) of the pan; this adds the rest, so panning still shifts a
    // fully 3D sound.
    dir.x += pan * blend;
    dir = dir.normalized();
    // Opposite directions can cancel out in the lerps, and forward stands in when no direction is
    // left.
    mix.direction = dir.sqrMagnitude() > 0.0f ? dir : Vector3::forward();

    float gain = s.mute() ? 0.0f : s.volume() * volumeScale * distanceGain * AudioListener::volume();
    if (AudioMixerGroup* g = s.outputAudioMixerGroup()) gain *= g->effectiveVolume();
    mix.gain = ClampGain(gain);
    mix.pitch = s.pitch() * dopplerPitch;
    mix.paused = s.paused_ || (AudioListener::pause() && !s.ignoreListenerPause());
    return mix;
}

void AudioSystem::UpdateListener(float dt) {
    Vector3 pos = Vector3::zero();
    Quaternion rot = Quaternion::identity();
    if (AudioListener* l = listener()) {
        pos = l->transform()->position();
        rot = l->transform()->rotation();
    }
    // The first placement has no earlier position to measure from, so its velocity is zero, as it
    // is when no time has passed. This must be worked out before listenerPos_ is overwritten.
    listenerVel_ = (hasListenerPos_ && dt > 0.0f) ? (pos - listenerPos_) / dt : Vector3::zero();
    listenerPos_ = pos;
    listenerRotInv_ = Quaternion::Inverse(rot);
    hasListenerPos_ = true;
}

void AudioSystem::MixSource(AudioSource& s, float dt) {
    // Voices that ended by themselves leave the list here.
    std::erase_if(s.voices_, [this](const AudioSource::Voice& v) { return !backend_->VoiceActive(v.id); });
    if (s.voices_.empty()) {
        // A pause or an old position must not carry over to the next sound, which would otherwise
        // start held or measure its speed across the silent gap.
        s.paused_ = false;
        s.hasLastPosition_ = false;
        return;
    }
    Vector3 pos = s.transform()->position();
    float doppler = 1.0f;
    float level = s.dopplerLevel() * s.spatialBlend();
    Vector3 toListener = listenerPos_ - pos;
    float distance = toListener.magnitude();
    if (level > 0.0f && dt > 0.0f && s.hasLastPosition_ && distance > 0.0001f) {
        // Speeds are taken along the line from source to listener. A source coming closer at 34.3
        // units a second to a still listener, at level 1, gives 343 / 308.7, a pitch of about
        // 1.11.
        Vector3 dirSL = toListener / distance;
        Vector3 srcVel = (pos - s.lastPosition_) / dt;
        // Keeps the divisor above zero: at level 1 speeds stop at 339.57, which leaves 3.43. A
        // higher level lowers the limit in proportion.
        float limit = kSpeedOfSound / level * 0.99f;
        float vl = std::min(Vector3::Dot(dirSL, listenerVel_), limit);
        float vs = std::min(Vector3::Dot(dirSL, srcVel), limit);
        // A teleport reads as a huge speed; keep the shift within an octave either way.
        doppler = Mathf::Clamp((kSpeedOfSound - level * vl) / (kSpeedOfSound - level * vs), 0.5f, 2.0f);
    }
    s.lastPosition_ = pos;
    s.hasLastPosition_ = true;
    for (const auto& v : s.voices_) backend_->SetVoiceMix(v.id, Mix(s, v.volumeScale, doppler));
}

void AudioSystem::BeforeUpdate() { TakeOverLoads(); }

void AudioSystem::AfterLateUpdate() {
    Engine& e = Engine::Current();
    // The listener goes first, because the mixes below read its new position, rotation and
    // velocity.
    UpdateListener(e.clocks().deltaTime());
    for (AudioSource* s : sources_)
        if (!s->voices_.empty()) MixSource(*s, e.clocks().deltaTime());
    // The backend gets unscaled time, while the velocities above use the engine's scaled delta.
    backend_->Update(e.clocks().unscaledDeltaTime());
}

// ---------------------------------------------------------------- loading

std::shared_ptr<AudioClipRequest> AudioSystem::QueueLoad(std::string path, bool stream,
                                                         std::function<void(AudioClip*)> done) {
    auto job = std::make_unique<Job>();
    job->path = audiofile::PathFromAddress(path);
    job->stream = stream;
    job->request = std::make_shared<AudioClipRequest>();
    job->request->path_ = job->path;
    job->done = std::move(done);
    // Copied now, because the job is moved into the queue and may soon belong to the worker.
    auto request = job->request;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // The thread is started by the first load, so an engine that never loads asynchronously
        // has none.
        if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
    }
    wake_.notify_one();
    return request;
}

void AudioSystem::WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is tested before sleeping, so a job queued before the worker got here is
        // not missed.
        wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        if (quit_) return;
        std::unique_ptr<Job> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Raised before the lock is released, so FinishPendingLoads cannot find an empty queue and
        // take the job in hand for finished.
        ++busy_;
        // Reading and decoding run without the lock, so the main loop can queue and collect loads
        // meanwhile.
        lock.unlock();
        job->ok = job->stream ? audiofile::Probe(job->path, job->info, job->error)
                              : audiofile::Decode(job->path, job->info, job->samples, job->error);
        lock.lock();
        // The result is stored and the count lowered under one lock, so whoever sees the worker
        // idle also finds the result.
        finished_.push_back(std::move(job));
        --busy_;
        idle_.notify_all();
    }
}

AudioClip* AudioSystem::MakeClip(const std::string& path, bool stream, const audiofile::Info& info,
                                 std::vector<float>&& samples) {
    std::string name = audiofile::BaseName(path);
    // A streamed clip keeps the path and the probed format, and its samples stay in the file;
    // otherwise the decoded samples move into the clip.
    if (stream)
        return Engine::Current().CreateAsset<AudioClip>(name, path, info.frames, info.channels, info.frequency);
    return AudioClip::Create(name, std::move(samples), info.channels, info.frequency);
}

void AudioSystem::TakeOverLoads() {
    std::vector<std::unique_ptr<Job>> done;
    {
        std::lock_guard lock(mutex_);
        if (finished_.empty()) return;
        // The list is swapped out so that callbacks run without the lock. One that queues another
        // load would otherwise block on the mutex its own thread holds.
        done.swap(finished_);
    }
    for (auto& job : done) {
        AudioClip* clip = nullptr;
        if (job->ok) {
            clip = MakeClip(job->path, job->stream, job->info, std::move(job->samples));
        } else {
            Log::Warning("[Audio] cannot load " + job->path + ": " + job->error);
            job->request->error_ = job->error;
        }
        job->request->clip_ = clip;
        // Set after the clip and error, and before the callback, which therefore finds the request
        // complete.
        job->request->done_ = true;
        if (job->done) job->done(clip);
    }
}

void AudioSystem::FinishPendingLoads() {
    {
        std::unique_lock lock(mutex_);
        // Waits for the queue to empty and the worker to go idle. The clips and callbacks then run
        // on the calling thread; loads queued by those callbacks are not waited for.
        idle_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    }
    TakeOverLoads();
}

AudioClip* AudioSystem::LoadNow(const std::string& address, bool stream) {
    std::string path = audiofile::PathFromAddress(address);
    audiofile::Info info;
    std::vector<float> samples;
    std::string error;
    bool ok = stream ? audiofile::Probe(path, info, error) : audiofile::Decode(path, info, samples, error);
    if (!ok) {
        Log::Warning("[Audio] cannot load " + path + ": " + error);
        return nullptr;
    }
    return MakeClip(path, stream, info, std::move(samples));
}

// ---------------------------------------------------------------- loader front

AudioType AudioTypeFromPath(std::string_view path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".mp3") return AudioType::MPEG;
    if (ext == ".ogg") return AudioType::OGGVORBIS;
    if (ext == ".wav") return AudioType::WAV;
    return AudioType::Unknown;
}

std::shared_ptr<AudioClipRequest> AudioClipLoader::LoadAsync(std::string path, AudioType, bool stream,
                                                             std::function<void(AudioClip*)> done) {
    return AudioSystem::Get().QueueLoad(std::move(path), stream, std::move(done));
}

AudioClip* AudioClipLoader::Load(std::string_view path, bool stream) {
    return AudioSystem::Get().LoadNow(std::string(path), stream);
}

// Lists the files with a known extension, then loads them in path order on the calling thread. A
// path that is not a folder gives an empty list, and files that fail to load are left out.
std::vector<Ref<AudioClip>> AudioClipLoader::LoadAllFromFolder(std::string_view folder, bool recursive) {
    namespace fs = std::filesystem;
    std::vector<Ref<AudioClip>> out;
    std::vector<fs::path> files;
    std::error_code ec;
    fs::path root(folder);
    if (!fs::is_directory(root, ec)) return out;
    auto consider = [&files](const fs::directory_entry& e) {
        std::error_code fec;
        if (e.is_regular_file(fec) && AudioTypeFromPath(e.path().string()) != AudioType::Unknown)
            files.push_back(e.path());
    };
    if (recursive) {
        // The error_code forms report trouble through ec instead of throwing; an error ends the
        // walk and the files found so far are still loaded.
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            consider(*it);
    } else {
        for (auto it = fs::directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::directory_iterator(); it.increment(ec))
            consider(*it);
    }
    // Directory iteration has no set order, so sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    AudioSystem& sys = AudioSystem::Get();
    for (const fs::path& p : files) {
        // The canonical path is the key, so a folder reached by a relative and by an absolute path
        // shares its clips.
        std::string key = fs::weakly_canonical(p, ec).string();
        if (ec) key = p.lexically_normal().string();
        // The reference points into the map, so the assignment below fills the cache. A failed
        // load leaves the entry empty and the next call tries that file again.
        Ref<AudioClip>& cached = sys.folderCache()[key];
        if (!cached) cached = sys.LoadNow(p.string(), false);
        if (cached) out.push_back(cached);
    }
    return out;
}

void AudioClipLoader::FinishPendingLoads() { AudioSystem::Get().FinishPendingLoads(); }

} // namespace jv
