#include "progress/GhostRunner.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "coach/CoachDirector.h"
#include "coach/VirtualCoachPacer.h"
#include "core/GaitLocomotion.h"
#include "core/RunEstimator.h"
#include "core/UserProfile.h"
#include "platform/anim/Animator.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/store/AtomicFile.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "progress/ProgressTexts.h"
#include "progress/RunProgress.h"

namespace jv {
namespace fs = std::filesystem;

JV_REGISTER_COMPONENT(GhostRunner);

namespace {

constexpr float kStillKm = 0.0005f;
// Far beyond any run (a sample a second: about 290 hours); a bigger file is not ours.
constexpr size_t kMaxGhostBytes = size_t{4} * 1024 * 1024;

bool IsGhostFileName(const std::string& name) {
    return name.size() > 10 && name.rfind("ghost_", 0) == 0 && name.compare(name.size() - 4, 4, ".bin") == 0;
}

// The ghost files of the data folder; none when it cannot be listed.
std::vector<fs::path> GhostFiles() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(Paths::PersistentDataPath(), ec), end; !ec && it != end; it.increment(ec)) {
        if (IsGhostFileName(it->path().filename().string())) files.push_back(it->path());
    }
    return files;
}

float ReadFloatLE(const char* p) {
    const uint32_t bits = static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
                          static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
                          static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
                          static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
    return std::bit_cast<float>(bits);
}

void WriteFloatLE(float v, std::string& out) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFFu));
}

void Refuse(const fs::path& path, const std::string& why) {
    Log::Warning("[Fantasma] File del fantasma non valido, ignorato: " + path.filename().string() + " (" + why + ")");
}

// Sets GhostLink's deletion hook for the coach statistics' reset.
JV_STARTUP_HOOK(LinkGhostDeletion, StartupPhase::BeforeSceneLoad, -100) {
    GhostLink::deleteGhostData = &GhostRunner::DeleteGhostData;
}

} // namespace

// ------------------------------------------------------------------ the link's figures

bool GhostRunnerLink::ShowGhost() const { return GhostRunner::ShowGhost; }
bool GhostRunnerLink::FromLastMonth() const { return GhostRunner::FromLastMonth; }
float GhostRunnerLink::SavedTotalKm() const { return GhostRunner::SavedTotalKm; }
float GhostRunnerLink::SavedAvgKmh() const { return GhostRunner::SavedAvgKmh; }

// ------------------------------------------------------------------ files

fs::path GhostRunner::MonthPath(int monthId) {
    return Paths::PersistentDataPath() /
           Format(Culture::Invariant(), "ghost_{0:0000}{1:00}.bin", monthId / 12, monthId % 12 + 1);
}

fs::path GhostRunner::OldPath() { return Paths::PersistentDataPath() / "ghost_best.bin"; }

std::optional<GhostRunner::Samples> GhostRunner::Load(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec) || ec) return std::nullopt;
    std::string error;
    const std::optional<std::string> bytes = ReadFileBytes(path, kMaxGhostBytes, &error);
    if (!bytes) {
        Refuse(path, error);
        return std::nullopt;
    }
    if (bytes->size() < 8) return std::nullopt;
    const size_t n = bytes->size() / 4;
    Samples samples(n);
    for (size_t i = 0; i < n; ++i) {
        const float v = ReadFloatLE(bytes->data() + 4 * i);
        if (!std::isfinite(v) || v < 0.0f) {
            Refuse(path, Format(Culture::Invariant(), "campione {0} non valido", i));
            return std::nullopt;
        }
        if (i > 0 && (v < samples[i - 1] || v - samples[i - 1] > kMaxStepKm)) {
            Refuse(path, Format(Culture::Invariant(), "salto impossibile al campione {0}", i));
            return std::nullopt;
        }
        samples[i] = v;
    }
    if (const size_t tail = bytes->size() % 4; tail != 0)
        Log::Warning(Format(Culture::Invariant(), "[Fantasma] {0}: {1} byte in coda ignorati",
                            path.filename().string(), tail));
    return samples;
}

float GhostRunner::AvgKmh(std::span<const float> samples) {
    if (samples.size() < 2) return 0.0f;
    return samples.back() / (static_cast<float>(samples.size() - 1) / 3600.0f);
}

GhostRunner::Samples GhostRunner::TrimStill(std::span<const float> samples) {
    const size_t n = samples.size();
    if (n == 0) return {0.0f};
    size_t s = n - 1;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (samples[i + 1] - samples[i] >= kStillKm) {
            s = i;
            break;
        }
    }
    size_t e = n - 1;
    while (e > s && samples[e] - samples[e - 1] < kStillKm) --e;
    Samples out(e - s + 1);
    for (size_t k = 0; k < out.size(); ++k) out[k] = samples[s + k] - samples[s];
    return out;
}

void GhostRunner::DeleteGhostData() {
    std::error_code ignored;
    for (const fs::path& file : GhostFiles()) fs::remove(file, ignored);
    fs::remove(OldPath(), ignored);
    SavedAvgKmh = 0.0f;
    SavedTotalKm = 0.0f;
    FromLastMonth = false;
    if (GhostRunner* g = FindObjectOfType<GhostRunner>(true)) g->ForgetGhost();

    std::vector<fs::path> left = GhostFiles();
    if (left.empty()) {
        Log::Info("[Fantasma] File e dati del fantasma cancellati con successo.");
        return;
    }
    std::string names;
    for (const fs::path& f : left) names += (names.empty() ? "" : ", ") + f.filename().string();
    Log::Warning("[Fantasma] Dati del fantasma azzerati, ma non si possono cancellare: " + names);
}

void GhostRunner::ForgetGhost() {
    best_.reset();
    monthBestKmh_ = 0.0f;
    HideFigure();
}

void GhostRunner::ResetEverything() {
    CoachDirector::ResetProgress();
    RunProgress::ResetOnlyProgressData();
    DeleteGhostData();
    // What this launch stored before the reset (one-time markers, the start spot of this run) stays.
    Prefs::DeleteAllReadFromFile();
    Prefs::Save();
    std::string error;
    const bool profileReset = UserProfile::ResetProfile(true, &error);
    if (!profileReset) Log::Warning("[Jorvane] Profilo non cancellato: " + error);
    UserProfile::WriteBuildResetToken("FULL_");
    Log::Info(profileReset
                  ? "<color=#4CAF50><b>[Jorvane] Reset completo eseguito: preferenze azzerate, file del fantasma "
                    "cancellati, profilo riportato ai valori iniziali (Atleta, 175 cm, 75 kg).</b></color>"
                  : "<color=#4CAF50><b>[Jorvane] Reset completo eseguito: preferenze azzerate, file del fantasma "
                    "cancellati; il profilo salvato non si e' potuto azzerare.</b></color>");
}

void GhostRunner::LoadMonth() {
    const int m = MonthId(Clock::Now());
    loadedMonth_ = m;
    const fs::path cur = MonthPath(m), prev = MonthPath(m - 1), old = OldPath();
    std::error_code ec;
    if (fs::exists(old, ec) && !fs::exists(prev, ec) && !fs::exists(cur, ec) && !ec) fs::rename(old, prev, ec);
    ec.clear();
    const std::string curName = cur.filename().string(), prevName = prev.filename().string();
    for (const fs::path& file : GhostFiles()) {
        const std::string name = file.filename().string();
        if (name != curName && name != prevName) fs::remove(file, ec);
    }

    std::optional<Samples> mine = Load(cur);
    monthBestKmh_ = mine ? AvgKmh(*mine) : 0.0f;
    FromLastMonth = !mine.has_value();
    best_ = mine ? std::move(mine) : Load(prev);
    SavedTotalKm = best_ && !best_->empty() ? best_->back() : 0.0f;
    SavedAvgKmh = best_ ? AvgKmh(*best_) : 0.0f;
    if (HasGhost()) {
        Log::Info(Format(Culture::Invariant(),
                         FromLastMonth ? "[Fantasma] Nuovo mese: corre con te il fantasma del mese scorso "
                                         "({0:0.00} km a {1:0.0} km/h)"
                                       : "[Fantasma] Fantasma del mese caricato: {0:0.00} km a {1:0.0} km/h di media",
                         SavedTotalKm.get(), SavedAvgKmh.get()));
    } else {
        Log::Info("[Fantasma] Nessun fantasma ancora salvato: finisci una corsa di almeno 1 km per generarlo.");
    }
}

void GhostRunner::SaveMonthBest(std::span<const float> samples) {
    std::string bytes;
    bytes.reserve(samples.size() * 4);
    for (float v : samples) WriteFloatLE(v, bytes);
    std::string error;
    if (!WriteFileAtomic(MonthPath(MonthId(Clock::Now())), bytes, &error)) {
        Log::Warning("[Fantasma] Salvataggio non riuscito: " + error);
        return;
    }
    best_ = Samples(samples.begin(), samples.end());
    SavedTotalKm = samples.empty() ? 0.0f : samples.back();
    SavedAvgKmh = AvgKmh(samples);
    monthBestKmh_ = SavedAvgKmh;
    FromLastMonth = false;
    savedThisRun_ = true;
    Log::Info(Format(Culture::Invariant(), "[Fantasma] Nuovo fantasma del mese (corsa piu' veloce): {0:0.00} km a {1:0.0} km/h.",
                     SavedTotalKm.get(), SavedAvgKmh.get()));
}

// ------------------------------------------------------------------ component

CoachDirector* GhostRunner::Director() const {
    if (!director_) director_ = gameObject()->GetComponent<CoachDirector>();
    return director_.get();
}

float GhostRunner::DistanceKm() const { return distance ? distance() : RunEstimator::DistanceKm(); }

float GhostRunner::DisplayKmh() const { return speedKmh ? speedKmh() : RunEstimator::SpeedKmh(); }

bool GhostRunner::HasGhost() const {
    const CoachDirector* d = Director();
    return d && d->Stats().runs >= MinRunsRequired && best_ && best_->size() >= 2;
}

int GhostRunner::SessionResult() const {
    if (beatenSaid_) return 1;
    if (ghostWonSaid_) return -1;
    return 2;
}

void GhostRunner::Awake() {
    GhostLink::deleteGhostData = &GhostRunner::DeleteGhostData;
    rec_.reserve(kRecCapacity);
    director_ = gameObject()->GetComponent<CoachDirector>();
    if (Prefs::GetInt(kEpochKey, 0) <= 1) {
        ResetEverything();
        Prefs::SetInt(kEpochKey, BUILD_RESET_EPOCH);
        Prefs::Save();
    }
    LoadMonth();
    const CoachDirector* d = Director();
    if (!d || d->Stats().runs <= 1) DeleteGhostData();
}

void GhostRunner::Begin(float realKmNow) {
    if (loadedMonth_ != MonthId(Clock::Now())) LoadMonth();
    active_ = true;
    startKm_ = realKmNow;
    t_ = 0.0f;
    recTimer_ = 0.0f;
    rec_.clear();
    rec_.push_back(0.0f);
    beatenSaid_ = false;
    ghostWonSaid_ = false;
    savedThisRun_ = false;
    introShown_ = false;
    side_ = 0;
    passCooldown_ = 15.0f;
    hudTimer_ = 0.0f;
    if (GameObject* h = hud_.get()) h->SetActive(false);
    gapTimer_ = 60.0f;
    myKmAtStart_ = -1.0f;
    ghostTime_ = 0.0f;
    gapM_ = 0.0f;
    outcomeAt_ = -1.0f;
    warnedNoCoach_ = warnedNoModel_ = false;
    FindPlayer();
    if (HasGhost()) EnsureModel();
}

void GhostRunner::Update() {
    if (!active_) return;
    const float dt = Time::deltaTime();
    t_ += dt;
    passCooldown_ -= dt;
    const float runKm = DistanceKm() - startKm_;
    recTimer_ += dt;
    if (recTimer_ >= 1.0f) {
        recTimer_ -= 1.0f;
        rec_.push_back(runKm);
    }
    Replay(dt, runKm);
}

void GhostRunner::End(bool valid) {
    if (!active_) return;
    active_ = false;
    HideFigure();
    rec_.push_back(DistanceKm() - startKm_);
    if (!valid || rec_.size() < 3) return;
    const Samples trimmed = TrimStill(rec_);
    if (trimmed.size() >= 2 && trimmed.back() >= minGhostKm && AvgKmh(trimmed) > monthBestKmh_ + 0.05f)
        SaveMonthBest(trimmed);
}

// ------------------------------------------------------------------ replay beside the runner

void GhostRunner::Start() {
    if (HasGhost()) EnsureModel();
}

void GhostRunner::OnDestroy() {
    if (graphValid_ && graph_.IsValid()) graph_.Destroy();
    graphValid_ = false;
    if (Material* m = mat_.get()) Object::Destroy(m);
}

bool GhostRunner::figureShown() const {
    const GameObject* m = model_.get();
    return m && m->activeSelf();
}

void GhostRunner::HideFigure() {
    if (GameObject* m = model_.get(); m && m->activeSelf()) m->SetActive(false);
    if (GameObject* h = hud_.get(); h && h->activeSelf()) h->SetActive(false);
}

void GhostRunner::Say(std::string_view text, bool important) {
    if (voice) voice->SayText(text, important, false);
    else if (CoachDirector* d = Director()) d->SayText(text, important, false);
}

float GhostRunner::Sample(float time) const {
    if (!best_ || best_->empty()) return 0.0f;
    const Samples& b = *best_;
    const float last = static_cast<float>(b.size() - 1);
    if (time >= last) return b.back();
    const float ft = std::max(time, 0.0f);
    const size_t i = static_cast<size_t>(std::floor(ft));
    return b[i] + (b[i + 1] - b[i]) * Mathf::Clamp01(ft - static_cast<float>(i));
}

float GhostRunner::ClipSpeed(float kmh) {
    if (kmh < 1.5f) return 0.0f;
    return Mathf::Clamp(kmh / 3.6f / 3.0f, 0.6f, 1.6f);
}

void GhostRunner::FindPlayer() {
    if (!player_) {
        if (GaitLocomotion* g = FindObjectOfType<GaitLocomotion>()) player_ = g->transform();
    }
    if (!head_) {
        if (Camera* c = Camera::main()) head_ = c->transform();
    }
}

void GhostRunner::TrackPlayer() {
    if (!player_) FindPlayer();
}

void GhostRunner::Replay(float dt, float runKm) {
    TrackPlayer();
    if (!HasGhost()) return;
    if (!ShowGhost) {
        HideFigure();
        return;
    }
    const bool intro = t_ < introSeconds;
    if (!intro) {
        if (myKmAtStart_ < 0.0f) myKmAtStart_ = runKm;
        ghostTime_ += dt;
    }
    const float ghostKm = Sample(ghostTime_);
    const float total = best_->back();
    const float n = static_cast<float>(best_->size());
    const float myKm = myKmAtStart_ < 0.0f ? 0.0f : runKm - myKmAtStart_;
    const Culture& c = Director() ? Director()->Culture() : Culture::Invariant();

    if (!beatenSaid_ && !ghostWonSaid_ && !intro && ghostTime_ >= n - 1.0f && myKm < total) {
        ghostWonSaid_ = true;
        outcomeAt_ = t_;
        Say(Format(c, ProgressTexts::T("msg_ghost_won"), ToString(total, "0.0", c)), true);
    }
    if (!beatenSaid_ && !intro && !ghostWonSaid_ && myKm >= total) {
        beatenSaid_ = true;
        outcomeAt_ = t_;
        RunProgress::OnGhostBeaten(nullptr);
        Say(ProgressTexts::T("msg_ghost_beaten"), true);
    }
    const bool over = beatenSaid_ || ghostWonSaid_;

    gapTimer_ -= dt;
    const float gap = intro ? 0.0f : (ghostKm - (runKm - myKmAtStart_)) * 1000.0f;
    // Once the race is decided its last gap and side stay as they were.
    if (!over) gapM_ = gap;
    int newSide = side_;
    if (!intro && !over) {
        if (!over && gapTimer_ <= 0.0f && Director() && std::fabs(gap) > 15.0f) {
            gapTimer_ = 90.0f;
            const int metres = static_cast<int>(std::nearbyint(std::fabs(gap)));
            Say(Format(Culture::Invariant(), ProgressTexts::T(gap < 0.0f ? "msg_ghost_gap_ahead" : "msg_ghost_gap_behind"),
                       metres),
                false);
        }
        if (gap > 4.0f) newSide = 1;
        else if (gap < -4.0f) newSide = -1;
    }
    if (newSide != side_) {
        // After either outcome no pass line comes: the figure is gone.
        if (side_ != 0 && passCooldown_ <= 0.0f && !over) {
            if (figureShown() && hud_) ShowHud(ProgressTexts::T(newSide < 0 ? "ghost_said_passed" : "ghost_said_caught"), 4.5f);
            else Say(ProgressTexts::T(newSide < 0 ? "msg_ghost_ahead" : "msg_ghost_behind"), false);
            passCooldown_ = 60.0f;
        }
        side_ = newSide;
    }
    PlaceModel(gap, intro, ghostTime_ > n - 1.0f);
}

void GhostRunner::PlaceModel(float deltaRealM, bool intro, bool ghostFinished) {
    if (!model_) EnsureModel();
    GameObject* m = model_.get();
    if (!m) return;
    if (!player_) FindPlayer();
    const Transform* player = player_.get();
    if (!player) return;
    if (!ShowGhost) {
        HideFigure();
        return;
    }
    const bool show = !beatenSaid_ && !ghostWonSaid_;
    if (m->activeSelf() != show) m->SetActive(show);
    if (!show) return;
    const Culture& c = Director() ? Director()->Culture() : Culture::Invariant();
    if (!introShown_) {
        introShown_ = true;
        ShowHud(Format(c, ProgressTexts::T(FromLastMonth ? "ghost_intro_last" : "ghost_intro"),
                       ToString(SavedTotalKm.get(), "0.0", c), ToString(SavedAvgKmh.get(), "0.0", c)),
                introSeconds + 4.0f);
    }
    UpdateHud();

    VirtualCoachPacer* coach = VirtualCoachPacer::Instance();
    Vector3 f = player->forward();
    if (coach) {
        const Vector3 sf = coach->SmoothedForward();
        if (sf.sqrMagnitude() > 0.01f) f = sf;
    }
    f.y = 0.0f;
    if (f.sqrMagnitude() < 0.001f) f = Vector3::forward();
    f = f.normalized();
    const Vector3 r = Vector3::Cross(Vector3::up(), f).normalized();
    const float sideOffset = coach ? coach->lateralOffsetRight : 1.1f;
    const float lead = coach ? coach->forwardLeadDistance : 2.8f;
    const float ahead = Mathf::Clamp(intro ? lead : lead + deltaRealM, -12.0f, 30.0f);
    const Vector3 pos = player->position();
    const Vector3 ideal = pos + f * ahead - r * sideOffset;
    const Vector3 mirrored = pos + f * ahead + r * sideOffset;
    Vector3 target = ideal;
    float height = pos.y;
    if (coach) {
        target = coach->KeepOutOfWalls(pos, ideal, mirrored);
        height = coach->GetGroundHeight(target, pos.y);
    }
    Vector3 facing = f;
    Vector3 toRunner = pos - target;
    toRunner.y = 0.0f;
    if (std::fabs(ahead) < 4.0f && DisplayKmh() / 3.6f < 0.25f && toRunner.sqrMagnitude() > 0.01f) facing = toRunner;

    const float dt = Time::deltaTime();
    Transform* mt = m->transform();
    mt->SetPosition(Vector3::SmoothDamp(mt->position(), {target.x, height, target.z}, ghostVelocity_, 0.12f,
                                        Mathf::Infinity, dt));
    mt->SetRotation(Quaternion::Slerp(mt->rotation(), Quaternion::LookRotation(facing, Vector3::up()), 8.0f * dt));

    float kmh;
    if (intro) {
        kmh = DisplayKmh();
    } else if (ghostFinished) {
        kmh = 0.0f;
    } else {
        const Samples& b = *best_;
        const float last = static_cast<float>(b.size()) - 2.0f;
        const size_t i = static_cast<size_t>(std::floor(Mathf::Clamp(ghostTime_, 0.0f, std::max(last, 0.0f))));
        kmh = b.size() >= 2 ? (b[i + 1] - b[i]) * 3600.0f : 0.0f;
    }
    clipSpeed_ = ClipSpeed(kmh);
    if (graphValid_ && runPlayable_.IsValid()) runPlayable_.SetSpeed(clipSpeed_);
}

void GhostRunner::EnsureModel() {
    if (model_) return;
    VirtualCoachPacer* coach = VirtualCoachPacer::Instance();
    if (!coach) {
        if (!warnedNoCoach_) Log::Warning("[Fantasma] Coach non trovato: sagoma non creata");
        warnedNoCoach_ = true;
        return;
    }
    using G = VirtualCoachPacer::CoachGender;
    const bool maleActive = coach->activeCoach == G::Male_Adam;
    const VirtualCoachPacer::ModelTemplate& tmpl =
        maleActive ? Pick(coach->femaleCoachPrefab, coach->maleCoachPrefab)
                   : Pick(coach->maleCoachPrefab, coach->femaleCoachPrefab);
    AnimationClip* clip;
    if (maleActive || coach->adamUsesSaraAnimations) clip = Pick(coach->femaleRunClip, coach->maleRunClip).get();
    else clip = Pick(coach->maleRunClip, coach->femaleRunClip).get();
    if (!tmpl) {
        if (!warnedNoModel_) Log::Warning("[Fantasma] Modello del coach mancante: sagoma non creata");
        warnedNoModel_ = true;
        return;
    }

    GameObject* holder = GameObject::Create("GhostHolder");
    holder->SetActive(false);
    GameObject* copy = tmpl();
    if (!copy) {
        Object::DestroyImmediate(holder);
        if (!warnedNoModel_) Log::Warning("[Fantasma] Modello del coach mancante: sagoma non creata");
        warnedNoModel_ = true;
        return;
    }
    copy->transform()->SetParent(holder->transform(), false);
    copy->SetName("GhostRunner");

    // Only what draws and animates stays: no script, collider or body of the coach runs on its ghost.
    std::vector<Transform*> nodes;
    copy->transform()->GetComponentsInChildren(nodes, true);
    std::vector<Component*> doomed;
    for (Transform* node : nodes) {
        for (const auto& comp : node->gameObject()->components()) {
            Component* cp = comp.get();
            if (dynamic_cast<Transform*>(cp) || dynamic_cast<Renderer*>(cp) || dynamic_cast<MeshFilter*>(cp) ||
                dynamic_cast<Animator*>(cp))
                continue;
            doomed.push_back(cp);
        }
        std::string lower = node->gameObject()->name();
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (lower.find("eyewear") != std::string::npos) node->gameObject()->SetActive(false);
    }
    for (Component* cp : doomed) Object::DestroyImmediate(cp);

    Material* mat = Material::Create(Shader::FindOrDefault("Sprites/Default"), "GhostRunner");
    mat->SetColor(ghostColor);
    mat->SetRenderQueue(3000);
    mat_ = mat;
    std::vector<Renderer*> renderers;
    copy->transform()->GetComponentsInChildren(renderers, true);
    for (Renderer* rd : renderers) {
        std::vector<Ref<Material>> slots(static_cast<size_t>(std::max(rd->materialCount(), 1)), Ref<Material>(mat));
        rd->SetSharedMaterials(std::move(slots));
        rd->SetShadowCastingMode(ShadowCastingMode::Off);
        rd->SetReceiveShadows(false);
        rd->SetLightProbes(false);
        rd->SetReflectionProbes(false);
    }

    Animator* animator = copy->transform()->GetComponentInChildren<Animator>(true);
    if (!animator) animator = copy->AddComponent<Animator>();
    animator->SetApplyRootMotion(false);
    animator->SetCullingMode(AnimatorCullingMode::CullCompletely);
    if (clip) {
        graph_ = PlayableGraph::Create("GhostRunner");
        graph_.SetTimeUpdateMode(DirectorUpdateMode::GameTime);
        AnimationPlayableOutput out = AnimationPlayableOutput::Create(graph_, "Animation", animator);
        runPlayable_ = AnimationClipPlayable::Create(graph_, clip);
        out.SetSourcePlayable(runPlayable_);
        graph_.Play();
        graphValid_ = true;
    }

    BuildHud(copy->transform());
    copy->SetActive(false);
    copy->transform()->SetParent(transform(), true);
    Object::Destroy(holder);
    model_ = copy;
}

// ------------------------------------------------------------------ the panel

void GhostRunner::Fill(Transform* rt) {
    RectTransform* r = RectTransform::Of(rt->gameObject());
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({1, 1});
    r->SetOffsetMin({0, 0});
    r->SetOffsetMax({0, 0});
}

Text* GhostRunner::MakeText(Transform* parent, const char* name, float yMin, float yMax, int size, bool bold,
                            Color color) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    go->SetLayer(parent->gameObject()->layer());
    RectTransform* rt = RectTransform::Of(go);
    rt->SetAnchorMin({0.0f, yMin});
    rt->SetAnchorMax({1.0f, yMax});
    rt->SetOffsetMin({14.0f, 0.0f});
    rt->SetOffsetMax({-14.0f, 0.0f});
    Text* t = go->AddComponent<Text>();
    Font* font = Font::Builtin("LegacyRuntime.ttf");
    if (!font) font = Font::Builtin("Arial.ttf");
    if (font) t->SetFont(font);
    t->SetFontSize(size);
    t->SetFontStyle(bold ? FontStyle::Bold : FontStyle::Normal);
    t->SetColor(color);
    t->SetAlignment(TextAnchor::MiddleCenter);
    t->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    t->SetVerticalOverflow(VerticalWrapMode::Overflow);
    t->SetResizeTextForBestFit(true);
    t->SetResizeTextMinSize(14);
    t->SetResizeTextMaxSize(size);
    return t;
}

void GhostRunner::BuildHud(Transform* parent) {
    GameObject* root = GameObject::Create("GhostHUD");
    root->transform()->SetParent(parent, false);
    root->transform()->SetLocalPosition({0.0f, 2.0f, 0.0f});
    root->transform()->SetLocalScale(Vector3(0.0022f, 0.0022f, 0.0022f));
    root->SetLayer(parent->gameObject()->layer());
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->SetSize({460.0f, 115.0f});
    Transform* rt = root->transform();

    GameObject* bg = GameObject::Create("Background");
    bg->transform()->SetParent(rt, false);
    Fill(bg->transform());
    bg->AddComponent<Image>()->SetColor({0.05f, 0.09f, 0.16f, 0.88f});
    GameObject* accent = GameObject::Create("AccentBar");
    accent->transform()->SetParent(rt, false);
    RectTransform* ar = RectTransform::Of(accent);
    ar->SetAnchorMin({0, 1});
    ar->SetAnchorMax({1, 1});
    ar->SetPivot({0.5f, 1.0f});
    ar->SetSizeDelta({0.0f, 6.0f});
    ar->SetAnchoredPosition({0.0f, 0.0f});
    accent->AddComponent<Image>()->SetColor({0.35f, 0.85f, 1.0f, 1.0f});
    hudTitle_ = MakeText(rt, "Title", 0.55f, 0.95f, 22, true, {0.45f, 0.88f, 1.0f, 1.0f});
    hudMsg_ = MakeText(rt, "Message", 0.06f, 0.56f, 22, false, Color::white());
    root->SetActive(false);
    hud_ = root;
}

void GhostRunner::ShowHud(std::string_view msg, float seconds) {
    GameObject* h = hud_.get();
    if (!h) return;
    if (Text* t = hudTitle_.get()) t->SetText(ProgressTexts::T(FromLastMonth ? "ghost_title_last" : "ghost_title"));
    if (Text* t = hudMsg_.get()) t->SetText(msg);
    hudTimer_ = seconds;
    h->SetActive(true);
}

void GhostRunner::UpdateHud() {
    GameObject* h = hud_.get();
    if (!h || !h->activeSelf()) return;
    hudTimer_ -= Time::deltaTime();
    if (hudTimer_ <= 0.0f) {
        h->SetActive(false);
        return;
    }
    if (!head_) FindPlayer();
    const Transform* head = head_.get();
    if (!head) return;
    Vector3 d = h->transform()->position() - head->position();
    d.y = 0.0f;
    if (d.sqrMagnitude() > 0.0001f) h->transform()->SetRotation(Quaternion::LookRotation(d.normalized(), Vector3::up()));
}

} // namespace jv
