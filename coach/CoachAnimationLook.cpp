// The coach's animation (a four-clip mixer placed by one gait phase), its glance at the runner, and its
// look: outfit and shoe palettes, the scene's pick, the recolouring of the model and the reward look.
#include <cmath>

#include "coach/ProgressLinks.h"
#include "coach/VirtualCoachPacer.h"
#include "core/Loc.h"
#include "platform/anim/Animator.h"
#include "platform/math/Mathf.h"
#include "platform/render/Shader.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Random.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"

namespace jv {

namespace {

// The look picked last is kept per coach, so that the next scene's pick can avoid it.
constexpr const char* kSaraOutfitKey = "Helmora_SaraOutfitIdx";
constexpr const char* kSaraShoeKey = "Helmora_SaraShoeIdx";
constexpr const char* kAdamOutfitKey = "Helmora_AdamOutfitIdx";
constexpr const char* kAdamShoeKey = "Helmora_AdamShoeIdx";

// The outfit shader goes with the coach models: the part mode and the five colours.
const Shader* RegisterOutfitShader() {
    auto colour = [](const char* name) {
        return ShaderPropertyDecl{name, ShaderPropertyType::Color, Color::white().ToVector4()};
    };
    ShaderDesc d;
    d.name = VirtualCoachPacer::kOutfitShaderName;
    d.properties = {colour("_Color"),
                    {"_MainTex", ShaderPropertyType::Texture, {}},
                    {"_OutfitPartMode", ShaderPropertyType::Float, {0.0f, 0.0f, 0.0f, 0.0f}},
                    colour("_TopColor"),
                    colour("_BottomColor"),
                    colour("_ShoeColor"),
                    colour("_SockColor"),
                    colour("_StripeColor")};
    return Shader::Register(std::move(d));
}

// Registers the shader while the program's globals are set up, so that Shader::Find can look it up
// later by name. Nothing reads the constant; only its initialiser matters.
[[maybe_unused]] const Shader* const g_outfitShader = RegisterOutfitShader();

Color Rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

} // namespace

// With n outfits unlocked the scene's pick draws from the first n, so the order here is the order
// of unlocking. Saved indices point into it too: moving an entry changes what a stored index
// means.
const std::array<CoachOutfitStyle, 12> VirtualCoachPacer::OutfitPalette = {{
    {"Cyber Cyan & Navy", Rgb(0.08f, 0.78f, 0.96f), Rgb(0.11f, 0.16f, 0.28f), Rgb(0.95f, 0.96f, 0.98f)},
    {"Coral Blaze & Charcoal", Rgb(0.98f, 0.30f, 0.38f), Rgb(0.16f, 0.17f, 0.20f), Rgb(0.95f, 0.95f, 0.95f)},
    {"Emerald Sprint & Slate", Rgb(0.10f, 0.84f, 0.52f), Rgb(0.14f, 0.20f, 0.24f), Rgb(0.92f, 0.97f, 0.94f)},
    {"Electric Violet & Onyx", Rgb(0.62f, 0.26f, 0.96f), Rgb(0.12f, 0.12f, 0.16f), Rgb(0.94f, 0.90f, 0.98f)},
    {"Solar Gold & Cobalt", Rgb(0.98f, 0.76f, 0.12f), Rgb(0.10f, 0.24f, 0.52f), Rgb(0.96f, 0.96f, 0.92f)},
    {"Hot Magenta & Graphite", Rgb(0.94f, 0.18f, 0.62f), Rgb(0.18f, 0.19f, 0.23f), Rgb(0.98f, 0.92f, 0.96f)},
    {"Arctic White & Royal", Rgb(0.94f, 0.96f, 0.99f), Rgb(0.12f, 0.32f, 0.76f), Rgb(0.15f, 0.20f, 0.30f)},
    {"Neon Lime & Obsidian", Rgb(0.55f, 0.94f, 0.16f), Rgb(0.11f, 0.13f, 0.15f), Rgb(0.92f, 0.98f, 0.88f)},
    {"Sunset Orange & Denim", Rgb(0.98f, 0.46f, 0.12f), Rgb(0.15f, 0.26f, 0.42f), Rgb(0.96f, 0.94f, 0.90f)},
    {"Crimson Pro & Pearl", Rgb(0.86f, 0.12f, 0.20f), Rgb(0.84f, 0.86f, 0.90f), Rgb(0.14f, 0.14f, 0.18f)},
    {"Turquoise Wave & Ink", Rgb(0.06f, 0.86f, 0.78f), Rgb(0.10f, 0.15f, 0.22f), Rgb(0.94f, 0.98f, 0.98f)},
    {"Royal Blue & Titanium", Rgb(0.16f, 0.44f, 0.96f), Rgb(0.28f, 0.31f, 0.36f), Rgb(0.95f, 0.96f, 0.98f)},
}};

const std::array<CoachShoeStyle, 12> VirtualCoachPacer::ShoePalette = {{
    {"Volt Neon", Rgb(0.68f, 0.98f, 0.12f)},
    {"Crimson Nitro", Rgb(0.96f, 0.16f, 0.24f)},
    {"Electric Cyan", Rgb(0.06f, 0.82f, 0.98f)},
    {"Hyper Orange", Rgb(1.00f, 0.42f, 0.08f)},
    {"Laser Pink", Rgb(0.98f, 0.20f, 0.66f)},
    {"Cobalt Pulse", Rgb(0.14f, 0.42f, 0.98f)},
    {"Solar Yellow", Rgb(0.98f, 0.84f, 0.10f)},
    {"Ultra Violet", Rgb(0.64f, 0.24f, 0.98f)},
    {"Mint Turbo", Rgb(0.10f, 0.94f, 0.64f)},
    {"Arctic Ice", Rgb(0.82f, 0.94f, 1.00f)},
    {"Gold Medal", Rgb(0.96f, 0.68f, 0.14f)},
    {"Emerald Runner", Rgb(0.08f, 0.78f, 0.38f)},
}};

// ================================================================ animation

void VirtualCoachPacer::BuildPlayableGraph() {
    // Nothing is built without an animator, or when idle, walk or run is missing from both sets.
    // An existing graph is not released here; that is left to DestroyPlayableGraph.
    Animator* animator = _coachAnimator.get();
    if (!animator) return;
    const bool sara = activeCoach == CoachGender::Female_Sara;
    // Adam takes Sara's set only while her run clip exists; otherwise his own clips lead.
    const bool useSara = sara || (adamUsesSaraAnimations && femaleRunClip);
    const std::array<AnimationClip*, 4> saraSet = {femaleIdleClip.get(), femaleWalkClip.get(), femaleRunClip.get(),
                                                   femaleCheerClip.get()};
    const std::array<AnimationClip*, 4> adamSet = {maleIdleClip.get(), maleWalkClip.get(), maleRunClip.get(),
                                                   maleCheerClip.get()};
    const std::array<AnimationClip*, 4>& own = useSara ? saraSet : adamSet;
    const std::array<AnimationClip*, 4>& other = useSara ? adamSet : saraSet;
    // Filled clip by clip, so a missing walk is borrowed from the other set while idle and run
    // stay. A missing cheer is not borrowed: the idle takes its input, which keeps the mixer at
    // four.
    auto pick = [&](size_t i) { return own[i] ? own[i] : other[i]; };
    AnimationClip* idle = pick(0);
    AnimationClip* walk = pick(1);
    AnimationClip* run = pick(2);
    AnimationClip* cheer = own[3];
    if (!idle || !walk || !run) {
        Log::Warning("[VirtualCoachPacer] Clip di animazione mancanti (idle/walk/run): nessun grafo di animazione.");
        return;
    }
    _playableGraph = PlayableGraph::Create("CoachGraph_" + ActiveCoachName());
    _playableGraph.SetTimeUpdateMode(DirectorUpdateMode::GameTime);
    AnimationPlayableOutput out = AnimationPlayableOutput::Create(_playableGraph, "Animation", animator);
    _mixer = AnimationMixerPlayable::Create(_playableGraph, 4);
    out.SetSourcePlayable(_mixer);
    AnimationClipPlayable idleNode = AnimationClipPlayable::Create(_playableGraph, idle);
    _walkPlayable = AnimationClipPlayable::Create(_playableGraph, walk);
    _runPlayable = AnimationClipPlayable::Create(_playableGraph, run);
    // Speed 0 stops the graph's clock from moving the two gaits: UpdateCoachAnimations sets their
    // times itself from the shared phase.
    _walkPlayable.SetSpeed(0.0);
    _runPlayable.SetSpeed(0.0);
    // The floor keeps the stride rates, which divide by these lengths, finite for a clip of no
    // length.
    _walkLen = Mathf::Max(walk->length(), 0.1f);
    _runLen = Mathf::Max(run->length(), 0.1f);
    _gaitPhase = 0.0f;
    AnimationClipPlayable cheerNode = AnimationClipPlayable::Create(_playableGraph, cheer ? cheer : idle);
    _playableGraph.Connect(idleNode, 0, _mixer, 0);
    _playableGraph.Connect(_walkPlayable, 0, _mixer, 1);
    _playableGraph.Connect(_runPlayable, 0, _mixer, 2);
    _playableGraph.Connect(cheerNode, 0, _mixer, 3);
    _mixer.SetInputWeight(0, 1.0f);
    for (int i = 1; i < 4; ++i) _mixer.SetInputWeight(i, 0.0f);
    _playableGraph.Play();
    _graphValid = true;
    graphClips_ = {Ref<AnimationClip>(idle), Ref<AnimationClip>(walk), Ref<AnimationClip>(run),
                   Ref<AnimationClip>(cheer ? cheer : idle)};
}

void VirtualCoachPacer::DestroyPlayableGraph() {
    // The flag is cleared whatever the graph's state, so a second call does nothing and the
    // animation update returns early until a new graph is built.
    if (_graphValid && _playableGraph.IsValid()) _playableGraph.Destroy();
    _graphValid = false;
}

std::array<float, 4> VirtualCoachPacer::MixerWeights() const {
    std::array<float, 4> w{};
    if (!_graphValid || !_mixer.IsValid()) return w;
    for (int i = 0; i < 4; ++i) w[static_cast<size_t>(i)] = _mixer.GetInputWeight(i);
    return w;
}

// Eases the given speed, turns it into four mixer weights that add up to 1, then advances one gait
// phase that places both the walk and the run clip.
void VirtualCoachPacer::UpdateCoachAnimations(float v) {
    if (!_graphValid || !_playableGraph.IsValid() || !_mixer.IsValid()) return;
    const float dt = Time::deltaTime();
    // At 0.3 or less the coach counts as standing and the mode must not force a stride. A speed
    // held at 2.75 or 3.3 settles in a full run; the cap of 1.8 between sprints keeps the run clip
    // out.
    if (v > 0.3f) {
        if (currentWorkoutMode == WorkoutMode::Pacer_600) v = Mathf::Max(v, 2.75f);
        else if (currentWorkoutMode == WorkoutMode::HIIT_Intervals) v = _hiitIsSprint ? Mathf::Max(v, 3.3f) : Mathf::Min(v, 1.8f);
    }
    // At 60 frames a second this closes a tenth of the gap each frame. Without the clamp a frame
    // longer than a sixth of a second would overshoot the target.
    _currentAnimSpeed += (v - _currentAnimSpeed) * Mathf::Clamp01(6.0f * dt);
    const float a = _currentAnimSpeed;

    float idle = 0.0f, walk = 0.0f, run = 0.0f, cheer = 0.0f;
    bool cheering = false;
    // The timer also runs down while the coach is moving, but the cheer shows only below 0.4, so
    // one started on the run can lapse unseen.
    if (_cheerTimer > 0.0f) {
        _cheerTimer -= dt;
        if (a < 0.4f) {
            cheer = 1.0f;
            cheering = true;
        }
    }
    if (!cheering) {
        if (a < 0.2f) {
            idle = 1.0f;
        } else if (a < 2.0f) {
            // At 1.1 walk and idle are both 0.5. At 2.0 the walk is full, which is where the next
            // branch starts, so the blend does not jump; the run is then full from 2.5.
            walk = Mathf::Clamp01((a - 0.2f) / 1.8f);
            idle = 1.0f - walk;
        } else {
            run = Mathf::Clamp01((a - 2.0f) * 2.0f);
            walk = 1.0f - run;
        }
    }

    if (_walkPlayable.IsValid() && _runPlayable.IsValid()) {
        const float s = Mathf::Max(a, 0.0f);
        const float walkRate = Mathf::Clamp(s / WalkClipSpeed, 0.6f, 1.4f) / _walkLen;
        float rate = walkRate;
        // In a pure idle or cheer both weights are 0; the walk's rate then keeps the phase going
        // and a division by zero is avoided.
        if (walk + run > 0.001f) {
            const float runRate = Mathf::Clamp(s / RunClipSpeed, 0.75f, 1.35f) / _runLen;
            rate = (walk * walkRate + run * runRate) / (walk + run);
        }
        const float p = _gaitPhase + rate * dt;
        // Keeps the fraction only: 0.95 plus 0.10 wraps to 0.05.
        _gaitPhase = Mathf::Clamp(p - std::floor(p), 0.0f, 1.0f);
        // Both clips stand at the same fraction of their own length, so their cycles stay in step
        // while they blend.
        _walkPlayable.SetTime(static_cast<double>(_walkLen * _gaitPhase));
        _runPlayable.SetTime(static_cast<double>(_runLen * _gaitPhase));
    }
    _mixer.SetInputWeight(0, idle);
    _mixer.SetInputWeight(1, walk);
    _mixer.SetInputWeight(2, run);
    _mixer.SetInputWeight(3, cheer);
}

// ================================================================ head glance

void VirtualCoachPacer::UpdateHeadGlance() {
    // The turns go on top of the bones' current rotation, so this counts on the animation writing
    // a fresh pose before each call; otherwise they would pile up from frame to frame.
    Animator* animator = _coachAnimator.get();
    const Transform* target = _headTransform.get();
    const GameObject* model = _spawnedCoachObj.get();
    if (!animator || !target || !model) return;
    // The bones are looked up once per animator, so a new coach model is picked up here. For a
    // model that is not human the head stays null and no glance happens.
    if (_glanceAnimator.get() != animator) {
        _glanceAnimator = animator;
        _glanceSpine = _glanceNeck = _glanceHead = nullptr;
        if (animator->isHuman()) {
            Transform* spine = animator->GetBoneTransform(HumanBodyBones::UpperChest);
            _glanceSpine = spine ? spine : animator->GetBoneTransform(HumanBodyBones::Chest);
            _glanceNeck = animator->GetBoneTransform(HumanBodyBones::Neck);
            _glanceHead = animator->GetBoneTransform(HumanBodyBones::Head);
        }
    }
    Transform* head = _glanceHead.get();
    if (!head) return;
    const float dt = Time::deltaTime();
    _glanceNext -= dt;
    if (_glanceNext <= 0.0f) {
        // The next glance is due in 18 to 35 seconds. The timer keeps the larger value, so a new
        // glance cannot shorten one already running.
        _glanceNext = Random::Range(18.0f, 35.0f);
        _glanceTimer = Mathf::Max(_glanceTimer, Random::Range(1.4f, 2.4f));
    }
    if (_glanceTimer > 0.0f && !glanceOn_) ++glancesStarted_;
    glanceOn_ = _glanceTimer > 0.0f;
    if (_glanceTimer > 0.0f) _glanceTimer -= dt;
    // The full turn takes about 0.45 s, and as long to return; the weight outlasts the timer, so
    // the head eases back instead of snapping.
    _glanceWeight = Mathf::MoveTowards(_glanceWeight, _glanceTimer > 0.0f ? 1.0f : 0.0f, 2.2f * dt);
    if (_glanceWeight <= 0.001f) return;

    const Transform* mt = model->transform();
    const Vector3 f = mt->forward();
    if (f.x * f.x + f.z * f.z < 0.001f) return;
    const Vector3 d = target->position() - head->position();
    const float flat2 = d.x * d.x + d.z * d.z;
    if (flat2 < 0.001f) return;
    // Heights are dropped so the yaw is purely level; a target behind the coach is followed only
    // to 110 degrees.
    const float yaw = Mathf::Clamp(Vector3::SignedAngle({f.x, 0.0f, f.z}, {d.x, 0.0f, d.z}, Vector3::up()), -110.0f, 110.0f);
    // A target above the head gives a negative pitch: as high as it is far is -45 degrees, held at
    // -20.
    const float pitch = Mathf::Clamp(-std::atan2(d.y, std::sqrt(flat2)) * Mathf::Rad2Deg, -20.0f, 20.0f);
    const float w = Mathf::Clamp01(_glanceWeight);
    // Softens both ends of the linear weight: 0.25 becomes 0.156, 0.5 stays 0.5.
    const float s = 3.0f * w * w - 2.0f * w * w * w;
    // The nod turns about the right-hand side of the direction looked at, not of the body; with
    // the body's axis a sideways look would tilt the head over.
    const Vector3 axis = Quaternion::AngleAxis(yaw, Vector3::up()) * mt->right();
    // The shares add up to the whole turn, as each bone carries its children: a yaw of 60 is 18,
    // 18 and 24. Parents go first, because a child's rotation is read after the parent's turn has
    // moved it.
    ApplyGlance(_glanceSpine.get(), 0.3f * yaw * s, 0.0f, axis);
    ApplyGlance(_glanceNeck.get(), 0.3f * yaw * s, 0.4f * pitch * s, axis);
    ApplyGlance(head, 0.4f * yaw * s, 0.6f * pitch * s, axis);
}

void VirtualCoachPacer::ApplyGlance(Transform* bone, float yaw, float pitch, Vector3 right) {
    if (!bone) return;
    bone->SetRotation(Quaternion::AngleAxis(yaw, Vector3::up()) * Quaternion::AngleAxis(pitch, right) * bone->rotation());
}

// ================================================================ look

int VirtualCoachPacer::PickDifferentRandomIndex(int count, int previousIndex, int avoidSecondIndex) {
    // Looks for an index other than previousIndex and avoidSecondIndex; -1 excludes nothing. With
    // two entries the second wish is dropped, as only one is left. After 24 rerolls the current
    // index is taken as it is, which bounds the loop.
    if (count < 2) return 0;
    int r = Random::Range(0, count);
    for (int rerolls = 0;; ++rerolls) {
        if (r == previousIndex) {
            if (rerolls >= 24) return r;
        } else if (count == 2 || rerolls >= 24 || r != avoidSecondIndex) {
            return r;
        }
        // A step of 1 to count - 1 always lands on another index: with 5 entries, 3 plus 4 wraps
        // to 2.
        r = (r + Random::Range(1, count)) % count;
    }
}

void VirtualCoachPacer::SelectNewSceneOutfitsAndShoes() {
    // The old picks are read before the new ones overwrite them. The default -1 matches no index,
    // so a first run excludes nothing.
    const int prevSaraOutfit = Prefs::GetInt(kSaraOutfitKey, -1);
    const int prevSaraShoe = Prefs::GetInt(kSaraShoeKey, -1);
    const int prevAdamOutfit = Prefs::GetInt(kAdamOutfitKey, -1);
    const int prevAdamShoe = Prefs::GetInt(kAdamShoeKey, -1);
    const int outfits = Mathf::Clamp(RunProgressLink::OutfitsUnlockedOrStart(), 1, static_cast<int>(OutfitPalette.size()));
    const int shoes = Mathf::Clamp(RunProgressLink::ShoesUnlockedOrStart(), 1, static_cast<int>(ShoePalette.size()));
    _saraOutfitIndex = PickDifferentRandomIndex(outfits, prevSaraOutfit, -1);
    _saraShoeIndex = PickDifferentRandomIndex(shoes, prevSaraShoe, -1);
    // Adam's picks come after Sara's because they avoid hers as well as his own last ones.
    _adamOutfitIndex = PickDifferentRandomIndex(outfits, prevAdamOutfit, _saraOutfitIndex);
    _adamShoeIndex = PickDifferentRandomIndex(shoes, prevAdamShoe, _saraShoeIndex);
    Prefs::SetInt(kSaraOutfitKey, _saraOutfitIndex);
    Prefs::SetInt(kSaraShoeKey, _saraShoeIndex);
    Prefs::SetInt(kAdamOutfitKey, _adamOutfitIndex);
    Prefs::SetInt(kAdamShoeKey, _adamShoeIndex);
    Prefs::Save();
    const float chance = Mathf::Clamp01(accessoryChancePerScene);
    _saraAccessories = CoachFitnessAccessories::RollRandomLoadout(true, chance);
    _adamAccessories = CoachFitnessAccessories::RollRandomLoadout(false, chance);
    Log::Info("[VirtualCoachPacer] Nuovo look scena -> SARA: " + OutfitPalette[static_cast<size_t>(_saraOutfitIndex)].label +
              " / Scarpe " + ShoePalette[static_cast<size_t>(_saraShoeIndex)].label + " (" +
              _saraAccessories.GetSummaryLabel(true) + ") | ADAM: " +
              OutfitPalette[static_cast<size_t>(_adamOutfitIndex)].label + " / Scarpe " +
              ShoePalette[static_cast<size_t>(_adamShoeIndex)].label + " (" + _adamAccessories.GetSummaryLabel(false) +
              ")");
}

int VirtualCoachPacer::GetOutfitPartMode(std::string_view name, bool isFemale) {
    // Modes 1 to 3 are for the female model, 4 to 6 for the male one, and 0 leaves a part as it
    // is. The words are tried in order, so a name holding several takes the first match.
    if (name.empty()) return 0;
    auto has = [&](const char* word) { return ContainsIgnoreCase(name, word); };
    if (isFemale) {
        if (has("cloth")) return 1;
        if (has("sneaker") || has("shoe")) return 2;
        if (has("sock")) return 3;
        return 0;
    }
    if (has("hoodie") || has("top") || has("shirt")) return 4;
    if (has("pant") || has("short")) return 5;
    if (has("sneaker") || has("shoe")) return 6;
    return 0;
}

Material* VirtualCoachPacer::MakeLookMaterial(const Material* shared, int mode, const CoachOutfitStyle& outfit,
                                              const CoachShoeStyle& shoe, const Shader* outfitShader) {
    if (!shared || mode == 0) return nullptr;
    // Works on a copy, so the shared material keeps its colours for everything else that uses it.
    Material* copy = Material::CreateCopy(*shared);
    copy->SetName(shared->name() + "_SceneLook");
    // With the shader, the part mode goes along with all five colours. Without it each part gets a
    // single tint, so the clothes of mode 1 take the top colour alone.
    if (outfitShader) {
        copy->SetShader(outfitShader);
        copy->SetFloat("_OutfitPartMode", static_cast<float>(mode));
        copy->SetColor("_TopColor", outfit.topColor);
        copy->SetColor("_BottomColor", outfit.bottomColor);
        copy->SetColor("_ShoeColor", shoe.shoeColor);
        copy->SetColor("_SockColor", outfit.sockOrStripeColor);
        copy->SetColor("_StripeColor", outfit.sockOrStripeColor);
    } else {
        switch (mode) {
        case 1:
        case 4: copy->SetColor(outfit.topColor); break;
        case 5: copy->SetColor(outfit.bottomColor); break;
        case 3: copy->SetColor(outfit.sockOrStripeColor); break;
        default: copy->SetColor(shoe.shoeColor); break;
        }
    }
    return copy;
}

void VirtualCoachPacer::ApplyOutfitAndShoesToCoach(GameObject* root, bool isFemale) {
    if (!root) return;
    // The previous look's copies are still the renderers' materials: the new copies are made from them,
    // then they go at the end of the frame.
    std::vector<Ref<Material>> previous;
    previous.swap(_runtimeOutfitMaterials);
    const int o = Mathf::Clamp(isFemale ? _saraOutfitIndex : _adamOutfitIndex, 0, static_cast<int>(OutfitPalette.size()) - 1);
    const int s = Mathf::Clamp(isFemale ? _saraShoeIndex : _adamShoeIndex, 0, static_cast<int>(ShoePalette.size()) - 1);
    const CoachOutfitStyle& outfit = OutfitPalette[static_cast<size_t>(o)];
    const CoachShoeStyle& shoe = ShoePalette[static_cast<size_t>(s)];
    const Shader* shader = Shader::Find(kOutfitShaderName);
    std::vector<SkinnedMeshRenderer*> renderers;
    root->GetComponentsInChildren<SkinnedMeshRenderer>(renderers, true);
    for (SkinnedMeshRenderer* r : renderers) {
        const int mode = GetOutfitPartMode(r->gameObject()->name(), isFemale);
        Material* copy = MakeLookMaterial(r->sharedMaterial(), mode, outfit, shoe, shader);
        if (!copy) continue;
        r->SetSharedMaterial(copy);
        _runtimeOutfitMaterials.emplace_back(copy);
    }
    for (const Ref<Material>& m : previous)
        if (Material* mat = m.get()) Object::Destroy(mat);
    // The accessories are handed the same list; whatever is in it is destroyed by the next look
    // change or by ClearRuntimeOutfitMaterials.
    CoachFitnessAccessories::ApplyAccessoriesToCoach(root, isFemale, isFemale ? _saraAccessories : _adamAccessories,
                                                     outfit, shoe, _runtimeOutfitMaterials);
}

void VirtualCoachPacer::ClearRuntimeOutfitMaterials() {
    // Entries that no longer give a material are skipped, and the emptied list makes a second call
    // harmless.
    for (const Ref<Material>& m : _runtimeOutfitMaterials)
        if (Material* mat = m.get()) Object::Destroy(mat);
    _runtimeOutfitMaterials.clear();
}

// Changes only the active coach's outfit or shoes and stores the index, so the next scene's pick
// avoids it. The index is limited by the palette, not by the unlocked count. Without a spawned
// model the choice is kept and nothing is redressed.
void VirtualCoachPacer::WearReward(bool outfit, int index) {
    const bool sara = activeCoach == CoachGender::Female_Sara;
    if (outfit) {
        index = Mathf::Clamp(index, 0, static_cast<int>(OutfitPalette.size()) - 1);
        (sara ? _saraOutfitIndex : _adamOutfitIndex) = index;
        Prefs::SetInt(sara ? kSaraOutfitKey : kAdamOutfitKey, index);
    } else {
        index = Mathf::Clamp(index, 0, static_cast<int>(ShoePalette.size()) - 1);
        (sara ? _saraShoeIndex : _adamShoeIndex) = index;
        Prefs::SetInt(sara ? kSaraShoeKey : kAdamShoeKey, index);
    }
    if (GameObject* model = _spawnedCoachObj.get()) ApplyOutfitAndShoesToCoach(model, sara);
    // Three seconds of cheering, visible only while the coach is almost standing still.
    _cheerTimer = 3.0f;
    PlayMilestoneChime(true);
}

void VirtualCoachPacer::CycleRandomOutfitAndShoes() {
    // Rolls a new look for both coaches, though only the spawned one is dressed now.
    SelectNewSceneOutfitsAndShoes();
    if (GameObject* model = _spawnedCoachObj.get())
        ApplyOutfitAndShoesToCoach(model, activeCoach == CoachGender::Female_Sara);
    PlayMilestoneChime(false);
    ShowCoachCallout(Loc::F("Nuovo look: {0}!", CurrentOutfitSummary()), 4.0f);
}

std::string VirtualCoachPacer::CurrentOutfitSummary() const {
    const bool sara = activeCoach == CoachGender::Female_Sara;
    // Same clamps as in ApplyOutfitAndShoesToCoach, so the text names the entries that are worn.
    const int o = Mathf::Clamp(sara ? _saraOutfitIndex : _adamOutfitIndex, 0, static_cast<int>(OutfitPalette.size()) - 1);
    const int s = Mathf::Clamp(sara ? _saraShoeIndex : _adamShoeIndex, 0, static_cast<int>(ShoePalette.size()) - 1);
    const CoachFitnessAccessories::AccessoryLoadout& set = sara ? _saraAccessories : _adamAccessories;
    const std::string extra = set.HasAny() ? " + " + set.GetSummaryLabel(sara) : std::string();
    return Loc::F("{0} + Scarpe {1}{2}", OutfitPalette[static_cast<size_t>(o)].label,
                  ShoePalette[static_cast<size_t>(s)].label, extra);
}

} // namespace jv
