/*
 * Keeps the watch's own clock, heart rate and calories and writes them, with the run's speed,
 * distance and steps, on five text lines. Update advances the values each frame, then
 * RefreshSmartwatchDisplay turns them into rich text four times a second at most. The lines come
 * either from BuildDisplayOn, which creates them on a given face, or from
 * AutoBindCanvasTextElements, which finds them by name; both fill the same five references, and an
 * empty one is skipped. ApplyDisplayFace has an effect only once BuildDisplayOn has made the
 * display root.
 */
#include "wrist/SmartbandStatsSync.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/GaitLocomotion.h"
#include "core/QuestGameManager.h"
#include "core/RunEstimator.h"
#include "core/UserProfile.h"
#include "platform/math/Mathf.h"
#include "platform/render/Texture.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "wrist/SmartbandController.h"
#include "wrist/QuestWebRadioPlayer.h"
#include "wrist/SmartbandMount.h"

namespace jv {

JV_REGISTER_COMPONENT(SmartbandStatsSync);

namespace {

// Set by Awake and emptied by the holder's OnDestroy, so Instance() gives null before the first
// and after the last.
EngineStatic<Ref<SmartbandStatsSync>> s_instance;
// Drawn once and shared by every watch display of the engine.
EngineStatic<Ref<Sprite>> s_boltSprite;

// The canvas is 240 units wide whatever the watch's real size, so font sizes and margins are given
// in these units.
constexpr float kCanvasWidth = 240.0f;
constexpr float kRefreshSeconds = 0.25f;

// Corner points as fractions of the icon's side, in order round the outline; the last one joins
// the first.
constexpr std::array<Vector2, 6> kBolt{{
    {0.60f, 0.96f}, {0.20f, 0.46f}, {0.47f, 0.46f}, {0.34f, 0.04f}, {0.78f, 0.56f}, {0.51f, 0.56f}}};

// The text target's kind: only plain text elements exist in this engine.
void UpdateText(Text* target, const std::string& text) {
    // A line that was never bound is skipped, so a partly bound display still updates the rest.
    if (target) target->SetText(text);
}

// The y and x values are anchor fractions of the canvas, and size is the largest font size the
// line may use. The member pointer lets one table both create a line and store it.
struct LineSpec {
    const char* name;
    Ref<Text> SmartbandStatsSync::*field;
    float y0, y1, x0, x1;
    int size;
    Color colour;
};

} // namespace

const std::array<Vector3, 6> SmartbandStatsSync::Faces{{
    {90.0f, 0.0f, 0.0f}, {-90.0f, 0.0f, 0.0f}, {0.0f, 180.0f, 0.0f},
    {0.0f, 0.0f, 0.0f}, {0.0f, -90.0f, 0.0f}, {0.0f, 90.0f, 0.0f}}};

SmartbandStatsSync* SmartbandStatsSync::Instance() { return s_instance->get(); }

void SmartbandStatsSync::Awake() {
    // Room for the rig's hands and their names up front: hands that come later allocate nothing.
    handScratch_.reserve(8);
    nameScratch_.reserve(64);
    std::vector<SmartbandStatsSync*> mine;
    gameObject()->GetComponents(mine);
    // With two of these on one object, the first in the list goes on and the second turns itself
    // off. The flag is needed because Start tests it before subscribing to anything.
    if (mine.size() > 1 && mine[0] != this) {
        disabledAsDuplicate_ = true;
        SetEnabled(false);
        return;
    }
    s_instance = Ref<SmartbandStatsSync>(this);
    // The built-in choice only darkens the model's screen here; the lines themselves appear when
    // BuildDisplayOn is called with a face.
    if (useBuiltInDisplay) BuildDisplay();
    else AutoBindCanvasTextElements();
    // Added only when absent, so a mount placed in the scene keeps its own settings.
    if (!GetComponent<SmartbandMount>()) gameObject()->AddComponent<SmartbandMount>();
}

void SmartbandStatsSync::BuildDisplay() {
    // The band model's own screen goes dark: its canvases and its controller.
    std::vector<Canvas*> canvases;
    GetComponentsInChildren(canvases, true);
    for (Canvas* c : canvases)
        if (c->gameObject()->name() != "JorvaneDisplay") c->SetEnabled(false);
    std::vector<smartband_controller*> controllers;
    GetComponentsInChildren(controllers, true);
    for (smartband_controller* c : controllers) c->SetEnabled(false);
}

void SmartbandStatsSync::Start() {
    if (disabledAsDuplicate_) return;
    // The watch keeps its own clock and calories: a workout resets neither.
    statsSub_ = QuestGameManager::OnStatsChanged.Subscribe([](float, float, int, int) {});
    timeSub_ = QuestGameManager::OnTimeChanged.Subscribe([](float) {});
    // May find nothing: cadence then counts as 0 in the heart rate and the step line shows 0.
    _gait = FindObjectOfType<GaitLocomotion>();
    stationSub_ = QuestWebRadioPlayer::OnStationChanged.Subscribe([this](const std::string& label) {
        musicLabel_ = label;
        // Remembers which player the label belongs to, so the next refresh sees no change of
        // player and keeps this text.
        labelPlayer_ = Ref<Component>(dynamic_cast<Component*>(MusicPlayerLink::Current()));
    });
    FindRightHandTransform();
    // The rig's hands are in the scene by now: looked for here, not in the run's first frame.
    if (enableHandGestures) EnsureHandReferences();
    // Must be set before the first Update, whose calorie sum already uses the heart rate.
    _currentHeartRate = restingHeartRate;
    RefreshSmartwatchDisplay();
}

void SmartbandStatsSync::OnDestroy() {
    // Another object's Awake may have taken over the instance since; that one must stay.
    if (s_instance->get() == this) s_instance = Ref<SmartbandStatsSync>();
    statsSub_.Reset();
    timeSub_.Reset();
    // The station handler holds a bare pointer to this object, so it must not outlive it.
    stationSub_.Reset();
}

void SmartbandStatsSync::Update() {
    const float dt = Time::deltaTime();
    _workoutElapsedSeconds += dt;
    UpdateBiometrics(dt);
    HandleInputsAndWristTouch();
    // Counted down before the refresh, so a banner that ends in this frame is not drawn again.
    // Between refreshes it can stay on screen up to a quarter second longer.
    if (_statusBannerTimer > 0.0f) _statusBannerTimer -= dt;
    _uiRefreshTimer += dt;
    if (_uiRefreshTimer >= kRefreshSeconds) {
        // The excess is dropped, not carried over: with frames of 0.1 s the display refreshes
        // every 0.3 s.
        _uiRefreshTimer = 0.0f;
        RefreshSmartwatchDisplay();
    }
}

void SmartbandStatsSync::ShowWatchBanner(const std::string& banner, float duration) {
    // Replaces a banner still showing; the new text appears at the next refresh, not at once.
    _statusBannerText = banner;
    _statusBannerTimer = duration;
}

void SmartbandStatsSync::UpdateBiometrics(float dt) {
    const GaitLocomotion* gait = _gait.get();
    UpdateBiometrics(dt, RunEstimator::SpeedKmh(), gait ? gait->GetCadenceSPM() : 0.0f);
}

float SmartbandStatsSync::TargetHeartRate(float resting, float max, float speed, float cadence) {
    // The stronger of the two efforts counts, and cadence alone reaches at most 0.85. With resting
    // 60 and max 180, 7 km/h and no cadence gives 0.5, so 120; a cadence of 185 at that speed
    // gives 0.85, so 162.
    const float intensity =
        Mathf::Clamp01(std::max(Mathf::Clamp01(speed / 14.0f), 0.85f * Mathf::Clamp01(cadence / 185.0f)));
    return resting + (max - resting) * intensity;
}

void SmartbandStatsSync::UpdateBiometrics(float dt, float speed, float cadence) {
    const float target = TargetHeartRate(restingHeartRate, maxHeartRate, speed, cadence);
    // Rises faster than it falls. From 60 towards 120 with dt 0.02, the step is 60 * 0.2 * 0.02 =
    // 0.24. The clamp keeps a very long frame from overshooting the target.
    const float rate = target > _currentHeartRate ? 0.2f : 0.08f;
    _currentHeartRate += (target - _currentHeartRate) * Mathf::Clamp01(rate * dt);
    // The profile's values steer the next frame's target.
    const UserProfile& profile = UserProfile::Current();
    restingHeartRate = profile.RestingHeartRate();
    maxHeartRate = profile.MaxHeartRate();
    float met = 0.0f;
    // The profile gives kcal per second, hence the factor dt; it gets the heart rate already moved
    // in this frame.
    _totalCaloriesKcal += profile.ComputeCaloriesPerSecond(speed, cadence, _currentHeartRate, met) * dt;
}

const char* SmartbandStatsSync::GetSpeedColorHex(float speedKmh) {
    // Each limit belongs to the band above it: exactly 4.5 already takes the second colour.
    if (speedKmh < 4.5f) return "#69F0AE";
    if (speedKmh < 8.5f) return "#00E676";
    if (speedKmh < 12.0f) return "#FFD740";
    return "#FF5252";
}

void SmartbandStatsSync::BuildDisplayOn(Transform* face, float wM, float hM) {
    if (!face) return;
    // Runs backwards because detaching a child shifts the indices of those after it. Removing old
    // displays first lets this method be called again without stacking them.
    for (int i = face->childCount() - 1; i >= 0; --i) {
        GameObject* child = face->GetChild(i)->gameObject();
        if (child->name().find("JorvaneDisplay") != std::string::npos) {
            child->transform()->SetParent(nullptr, false); // out of the face at once; freed at the frame's end
            Object::Destroy(child);
        }
    }
    GameObject* root = GameObject::Create("JorvaneDisplay");
    root->SetLayer(face->gameObject()->layer());
    root->transform()->SetParent(face, false);
    DisplayRoot_ = Ref<GameObject>(root);
    // Keeps the screen's proportions: 0.042 by 0.034 m gives a height of about 194.3 units.
    const float heightUnits = hM * kCanvasWidth / wM;
    // Metres per canvas unit, divided by the face's world scale to cancel it. A width of 0.042 m
    // gives 0.000175, or 0.00035 under a face scaled by 0.5; the floor avoids dividing by zero.
    const float unit = wM / kCanvasWidth / std::max(face->lossyScale().x, 0.0001f);
    root->transform()->SetLocalScale({unit, unit, unit});
    auto* canvas = root->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->SetSortingOrder(10);
    canvas->SetSize({kCanvasWidth, heightUnits});

    auto element = [root](const char* name) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(root->layer());
        go->transform()->SetParent(root->transform(), false);
        return go;
    };
    auto* bg = element("Bg")->AddComponent<Image>();
    bg->rectTransform()->Stretch({0.0f, 0.0f}, {1.0f, 1.0f});
    bg->SetColor({0.02f, 0.04f, 0.08f, 1.0f});

    // The field names do not tell what is shown: txtHydration carries the speed, txtEnergy the
    // distance, and timeRemainingText the elapsed time with the calories. The speed line starts at
    // 0.24 to leave room for the bolt on its left.
    static const std::array<LineSpec, 5> kLines{{
        {"Header", &SmartbandStatsSync::txtLogoHeader, 0.80f, 0.98f, 0.0f, 1.0f, 22, {0.0f, 0.9f, 0.46f, 1.0f}},
        {"Speed", &SmartbandStatsSync::txtHydration, 0.59f, 0.80f, 0.24f, 0.95f, 34, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"Dist", &SmartbandStatsSync::txtEnergy, 0.40f, 0.59f, 0.0f, 1.0f, 28, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"Time", &SmartbandStatsSync::timeRemainingText, 0.21f, 0.40f, 0.0f, 1.0f, 24, {0.85f, 0.9f, 1.0f, 1.0f}},
        {"Steps", &SmartbandStatsSync::stepsText, 0.03f, 0.21f, 0.0f, 1.0f, 22, {0.7f, 0.78f, 0.9f, 1.0f}},
    }};
    Font* font = Font::Builtin("LegacyRuntime.ttf");
    for (size_t i = 0; i < kLines.size(); ++i) {
        const LineSpec& l = kLines[i];
        auto* t = element(l.name)->AddComponent<Text>();
        t->SetFont(font);
        t->SetFontStyle(FontStyle::Bold);
        t->SetAlignment(TextAnchor::MiddleCenter);
        t->SetSupportRichText(true);
        t->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
        t->SetVerticalOverflow(VerticalWrapMode::Truncate);
        t->SetResizeTextForBestFit(true);
        t->SetResizeTextMinSize(8);
        t->SetResizeTextMaxSize(l.size);
        t->SetFontSize(l.size);
        t->SetColor(l.colour);
        t->SetRaycastTarget(false);
        // The lines keep 6 units clear of the canvas's sides.
        t->rectTransform()->Stretch({l.x0, l.y0}, {l.x1, l.y1}, {6.0f, 0.0f}, {-6.0f, 0.0f});
        // Overwrites whatever was bound before, so after a rebuild the refresh writes to the new
        // texts.
        this->*l.field = Ref<Text>(t);
        if (i == 0) {
            auto* bolt = element("SpeedBoltIcon")->AddComponent<Image>();
            bolt->SetSprite(GetLightningBoltSprite());
            bolt->SetPreserveAspect(true);
            bolt->SetRaycastTarget(false);
            bolt->rectTransform()->Stretch({0.11f, 0.60f}, {0.27f, 0.79f});
            _speedBoltImg = Ref<Image>(bolt);
        }
    }
    // Fills the new lines now; otherwise they would stay empty until the next timed refresh.
    RefreshSmartwatchDisplay();
}

bool SmartbandStatsSync::IsPointInPolygon(Vector2 p, std::span<const Vector2> polygon) {
    bool inside = false;
    const size_t n = polygon.size();
    // j trails i by one and starts at the last point, so the closing edge is tested too. With no
    // points the loop never runs.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vector2 a = polygon[i], b = polygon[j];
        // Counts the edges crossed to the right of p; an odd number means inside. A level edge
        // fails the first test, so the division never meets a zero height, and a corner shared by
        // two edges is not counted twice.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

Sprite* SmartbandStatsSync::GetLightningBoltSprite() {
    if (Sprite* s = s_boltSprite->get()) return s;
    constexpr int kSize = 64;
    Texture2D* tex = Texture2D::Create(kSize, kSize, TextureFormat::RGBA32, false);
    tex->SetFilterMode(FilterMode::Bilinear);
    tex->SetWrapMode(TextureWrapMode::Clamp);
    std::vector<Color> pixels(static_cast<size_t>(kSize * kSize));
    for (int i = 0; i < kSize; ++i) {
        // Tints by row: from the first to the last, green runs from about 0.35 to 0.88 and blue
        // from 0.15 to 0.25.
        const float t = Mathf::Clamp01((static_cast<float>(i) + 0.5f) / static_cast<float>(kSize));
        const Color tint{1.0f, 0.35f + 0.53f * t, 0.15f + 0.1f * t, 1.0f};
        for (int j = 0; j < kSize; ++j) {
            int hits = 0;
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    // Four samples per pixel, at a quarter and three quarters of its width and
                    // height. Three hits give an alpha of 0.75, which smooths the slanted edges.
                    const Vector2 p{(static_cast<float>(j) + 0.25f + 0.5f * static_cast<float>(a)) / kSize,
                                    (static_cast<float>(i) + 0.25f + 0.5f * static_cast<float>(b)) / kSize};
                    hits += IsPointInPolygon(p, kBolt) ? 1 : 0;
                }
            // Pixels outside the bolt keep the tint with zero alpha, so bilinear filtering brings
            // no dark rim into the edge.
            Color c = tint;
            c.a = static_cast<float>(hits) / 4.0f;
            pixels[static_cast<size_t>(i * kSize + j)] = c;
        }
    }
    tex->SetPixels(pixels);
    tex->Apply();
    Sprite* s = Sprite::Create(tex, Rect(0.0f, 0.0f, kSize, kSize), {0.5f, 0.5f}, 100.0f);
    s_boltSprite = Ref<Sprite>(s);
    return s;
}

SmartbandStatsSync::Figures SmartbandStatsSync::CurrentFigures() const {
    Figures f;
    f.speedKmh = RunEstimator::SpeedKmh();
    f.distanceKm = RunEstimator::DistanceKm();
    if (const GaitLocomotion* gait = _gait.get()) {
        f.hasGait = true;
        f.steps = gait->GetTotalSteps();
        f.cadenceSpm = gait->GetCadenceSPM();
    }
    return f;
}

void SmartbandStatsSync::RefreshSmartwatchDisplay() { RefreshSmartwatchDisplay(CurrentFigures()); }

void SmartbandStatsSync::RefreshSmartwatchDisplay(const Figures& f) {
    const Culture& culture = Culture::Current();
    // One buffer, reused for every line to save allocations. Each line must be handed to its text
    // before the next assign or clear wipes it.
    std::string& s = line_;
    // Header: the banner while it lasts, else the coach and the music.
    s.assign("<color=#00E676>");
    if (_statusBannerTimer > 0.0f && !_statusBannerText.empty()) {
        s += _statusBannerText;
        s += "</color>";
    } else {
        const CoachAvatarLink* coach = CoachAvatarLink::Current();
        s += coach ? coach->ActiveCoachName() : std::string("SARA");
        // The colour ends before the separator, so the music label takes the text's own colour.
        // The bytes are UTF-8 for a bullet and a pair of notes.
        s += "</color> \xE2\x80\xA2 \xE2\x99\xAB ";
        // The player's label is read when the player changes and kept while its station-changed event
        // keeps it fresh: the call makes a new text each time, and the refresh is every 0.25 s.
        MusicPlayerLink* player = MusicPlayerLink::Current();
        Component* playerObject = dynamic_cast<Component*>(player);
        // The second test covers a player that has gone: both pointers are then null and look
        // equal, yet the old station's label must give way to "EDM".
        if (labelPlayer_.get() != playerObject || (!playerObject && musicLabel_ != "EDM")) {
            labelPlayer_ = Ref<Component>(playerObject);
            musicLabel_ = player ? player->CurrentStationShortLabel() : std::string("EDM");
        }
        s += musicLabel_;
    }
    UpdateText(txtLogoHeader.get(), s);

    const float speed = f.speedKmh;
    s.assign("<color=");
    // Chosen from the unrounded speed: 4.46 is printed as 4.5 but still has the colour of the band
    // below 4.5.
    s += GetSpeedColorHex(speed);
    s += ">";
    AppendFormatted(s, speed, "F1", culture);
    s += "</color> <size=20>km/h</size>";
    UpdateText(txtHydration.get(), s);
    if (Image* bolt = _speedBoltImg.get(); bolt && !bolt->sprite()) bolt->SetSprite(GetLightningBoltSprite());

    s.clear();
    AppendFormatted(s, f.distanceKm, "F2", culture);
    s += " <size=20>km</size>";
    UpdateText(txtEnergy.get(), s);

    const float elapsed = std::max(_workoutElapsedSeconds, 0.0f);
    // Minutes are not carried into hours: 3725 s reads 62:05.
    const int minutes = static_cast<int>(std::floor(elapsed / 60.0f));
    const int seconds = static_cast<int>(std::floor(std::fmod(elapsed, 60.0f)));
    s.clear();
    AppendFormatted(s, minutes, "00", culture);
    s += ":";
    AppendFormatted(s, seconds, "00", culture);
    s += " \xE2\x80\xA2 <color=#FFD740>";
    AppendFormatted(s, static_cast<int>(std::lrint(_totalCaloriesKcal)), "", culture);
    s += " kcal</color>";
    UpdateText(timeRemainingText.get(), s);

    const int steps = f.hasGait ? f.steps : 0;
    // A cadence that rounds to 0, such as 0.4, counts as standing still, and the line then shows
    // the plain step label.
    const int spm = f.hasGait ? static_cast<int>(std::lrint(f.cadenceSpm)) : 0;
    s.clear();
    AppendFormatted(s, steps, "", culture);
    if (f.hasGait && spm > 0) {
        s += " <size=18>(";
        AppendFormatted(s, spm, "", culture);
        s += " SPM)</size>";
    } else {
        s += " <size=18>passi</size>";
    }
    UpdateText(stepsText.get(), s);
}

void SmartbandStatsSync::AutoBindCanvasTextElements() {
    std::vector<Text*> texts;
    GetComponentsInChildren(texts, true);
    struct Rule {
        const char* key;
        bool equal;
        Ref<Text> SmartbandStatsSync::*field;
    };
    static const std::array<Rule, 5> kRules{{{"logo", true, &SmartbandStatsSync::txtLogoHeader},
                                             {"hydration", false, &SmartbandStatsSync::txtHydration},
                                             {"energy", false, &SmartbandStatsSync::txtEnergy},
                                             {"time", false, &SmartbandStatsSync::timeRemainingText},
                                             {"step_counter", false, &SmartbandStatsSync::stepsText}}};
    for (Text* t : texts) {
        // The refresh writes colour and size tags, which would otherwise appear as plain letters.
        t->SetSupportRichText(true);
        t->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
        const std::string name = ToLower(t->gameObject()->name());
        for (const Rule& r : kRules) {
            const bool match = r.equal ? name == r.key : name.find(r.key) != std::string::npos;
            // A field already set, in the scene or by an earlier text, is kept, and the search
            // goes on to the next rule. A text fills one field at most. Names are compared in
            // lower case, and "logo" must match in full while the others may be part of the name.
            if (match && !(this->*r.field)) {
                this->*r.field = Ref<Text>(t);
                break;
            }
        }
    }
    const bool all = txtLogoHeader && txtHydration && txtEnergy && timeRemainingText && stepsText;
    if (all) return;
    // Lists the names that were found, so a missing line can be traced to a name that fits no
    // rule.
    std::string found;
    for (Text* t : texts) found += t->gameObject()->name() + " (Text), ";
    auto b = [](const Ref<Text>& t) { return t ? "True" : "False"; };
    Log::Warning(Format(Culture::Invariant(), "[Smartband] Testi non collegati: header={0} speed={1} ",
                        b(txtLogoHeader), b(txtHydration)) +
                 Format(Culture::Invariant(), "dist={0} tempo={1} passi={2}. Testi trovati: {3}", b(txtEnergy),
                        b(timeRemainingText), b(stepsText), found));
}

void SmartbandStatsSync::ApplyDisplayFace() {
    GameObject* root = DisplayRoot_.get();
    if (!root) return;
    // The remainder keeps its sign in C++, so adding 6 brings negative values into range: -1 gives
    // face 5.
    const int i = ((displayFace % 6) + 6) % 6;
    Transform* t = root->transform();
    // Must come before the position, which is worked out from this rotation.
    t->SetLocalRotation(Quaternion::Euler(Faces[static_cast<size_t>(i)]));
    // Turns the lift from world into local units: 0.002 at a scale of 0.5 becomes 0.004.
    const float scale = std::max(transform()->lossyScale().x, 0.0001f);
    // Lifted off the face's centre, not off wherever the last call left it.
    t->SetLocalPosition(t->localRotation() * Vector3::back() * (displayLift / scale));
}

void SmartbandStatsSync::CycleDisplayFace() {
    displayFace = (displayFace + 1) % 6;
    // Stored before it is applied, so the choice is kept even when there is no display yet and
    // ApplyDisplayFace returns early.
    Prefs::SetInt(FaceKey, displayFace);
    ApplyDisplayFace();
}

} // namespace jv
