/*
 * Runs a world-space panel that floats beside the wearer and turns through progress, audio, news
 * and tip pages. Start builds the canvas once; after that Update reads buttons, stick, keys and
 * pointer, and turns them into a page change or a volume step, while LateUpdate moves the panel
 * after the gaze. The page number is the central shared state: Refresh picks the page to draw from
 * it and may correct it, so Seen is called after Refresh. Page 0 is progress, page 1 audio, then
 * come the news pages, then tips for as long as the reader goes on.
 */
#include "wrist/SideDeck.h"

#include <cmath>

#include "coach/CoachDirector.h"
#include "core/Loc.h"
#include "core/QuestAudioManager.h"
#include "core/RunLinks.h"
#include "core/SideDeckFlags.h"
#include "core/UserProfile.h"
#include "menus/HandRayUtil.h"
#include "menus/MenuFlags.h"
#include "menus/MenuPanel.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/text/Format.h"
#include "platform/text/RichText.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "progress/ProgressTexts.h"
#include "progress/RunProgress.h"
#include "wrist/QuestWebRadioPlayer.h"

namespace jv {

JV_REGISTER_COMPONENT(SideDeck);

namespace {

// These texts are handed to Loc::T as they stand, so rewording one here also changes what is
// looked up.
constexpr const char* kFooter = "Invio / Click: avanti   •   Y: chiudi";
constexpr const char* kAudioFooter = "Invio / Click: avanti   •   Levetta: regola   •   Y: chiudi";
constexpr const char* kSpacer = "<size=10> </size>\n";
const Controller kActive = Controller::Active;

bool Down(ControllerButton b, Controller c) { return XRInput::GetDown(b, c); }
// A button counts whether it is reported for the left controller or for the active one; the two
// checks are joined, so one press seen by both still acts once in a frame.
bool LeftOrActiveDown(ControllerButton b) { return Down(b, Controller::LTouch) || Down(b, kActive); }

bool AnyKeyDown(std::initializer_list<Key> keys) {
    for (Key k : keys)
        if (Input::GetKeyDown(k)) return true;
    return false;
}

// Can return null when there is neither a head nor a main camera, so callers must check the
// result.
Transform* EyeOrCamera(Transform* head) {
    if (head) return head;
    Camera* cam = Camera::main();
    return cam ? cam->transform() : nullptr;
}

} // namespace

SideDeck::SideDeck() {
    sb.reserve(2048);
    tipPages.reserve(8);
}

// Does nothing if a deck is already in the scene. The NewsFeed goes on the same object because
// Start looks for it there.
void SideDeck::Boot() {
    if (Instance() || FindObjectOfType<SideDeck>(true)) return;
    GameObject* go = GameObject::Create("SideDeck");
    Engine::Current().DontDestroyOnLoad(go);
    go->AddComponent<NewsFeed>();
    go->AddComponent<SideDeck>();
}

JV_STARTUP_HOOK(SideDeckBoot, StartupPhase::AfterSceneLoad, 50) { SideDeck::Boot(); }

void SideDeck::Awake() {
    if (SideDeck* live = Instance(); live && live != this) {
        // The flag makes Start, Update and LateUpdate return early, so a second deck does no work
        // if they still run on it after the Destroy call.
        duplicate_ = true;
        Object::Destroy(gameObject());
        return;
    }
    s_instance = Ref<SideDeck>(this);
    Engine::Current().DontDestroyOnLoad(gameObject());
}

void SideDeck::Start() {
    if (duplicate_) return;
    s_instance = Ref<SideDeck>(this);
    news = gameObject()->GetComponent<NewsFeed>();
    // Subscribing comes before the layout exists; an update arriving that early is harmless to the
    // texts, since the deck is closed and Refresh also returns while they are null.
    if (news) newsSub_ = news->Updated.Subscribe([this] { OnNewsUpdated(); });
    TipsLibrary::Init();
    BuildLayout();
    // Must follow BuildLayout: SetOpen hides the panel through root, which would otherwise still
    // be null.
    SetOpen(false);
}

void SideDeck::OnDestroy() {
    // A duplicate being destroyed must not clear the instance or the open flag of the deck that
    // stays.
    if (s_instance.get().get() == this) {
        s_instance = Ref<SideDeck>();
        SideDeckFlags::Open = false;
    }
}

// The two edge distances depend on the anchor. For Top and Bottom they are the near and far side
// of a strip, measured inwards from that edge; for Whole they are the bottom and top margins. The
// header, at 8 to 54 from the top, is therefore 46 units high.
RectTransform* SideDeck::Stretch(GameObject* go, Transform* parent, Edge edge, float side, float nearEdge,
                                 float farEdge) {
    go->transform()->SetParent(parent, false);
    RectTransform* rt = RectTransform::Of(go);
    switch (edge) {
    case Edge::Whole:
        rt->Stretch(Vector2::zero(), Vector2::one(), Vector2(side, nearEdge), Vector2(-side, -farEdge));
        break;
    case Edge::Top:
        rt->Stretch(Vector2(0.0f, 1.0f), Vector2::one(), Vector2(side, -farEdge), Vector2(-side, -nearEdge));
        break;
    case Edge::Bottom:
        rt->Stretch(Vector2::zero(), Vector2(1.0f, 0.0f), Vector2(side, nearEdge), Vector2(-side, farEdge));
        break;
    }
    return rt;
}

Text* SideDeck::MakeText(std::string name, Transform* parent, int size, TextAnchor anchor, Color color) {
    GameObject* go = GameObject::Create(std::move(name));
    go->transform()->SetParent(parent, false);
    Text* t = go->AddComponent<Text>();
    t->SetFont(Font::Builtin("LegacyRuntime.ttf"));
    t->SetFontSize(size);
    t->SetAlignment(anchor);
    t->SetColor(color);
    t->SetSupportRichText(true);
    t->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    t->SetVerticalOverflow(VerticalWrapMode::Truncate);
    return t;
}

void SideDeck::BuildLayout() {
    // A second call keeps the existing panel instead of building another one.
    if (root) return;
    GameObject* ui = GameObject::Create("SideDeckUI");
    ui->transform()->SetParent(transform(), false);
    ui->transform()->SetLocalScale(Vector3(scale, scale, scale));
    Canvas* c = ui->AddComponent<Canvas>();
    c->SetRenderMode(RenderMode::WorldSpace);
    c->SetSize(kPanelSize);
    root = ui;
    canvas = c;
    Transform* t = ui->transform();

    GameObject* bg = GameObject::Create("Bg");
    Stretch(bg, t, Edge::Whole, 0.0f);
    bg->AddComponent<Image>()->SetColor(Color(0.05f, 0.09f, 0.16f, 0.9f));
    GameObject* accent = GameObject::Create("Accent");
    Stretch(accent, t, Edge::Top, 0.0f, 0.0f, 6.0f);
    accent->AddComponent<Image>()->SetColor(Color(0.0f, 0.9f, 0.55f, 1.0f));
    Text* h = MakeText("Header", t, 24, TextAnchor::MiddleLeft, Color(0.2f, 0.95f, 0.65f, 1.0f));
    Stretch(h->gameObject(), t, Edge::Top, 18.0f, 8.0f, 54.0f);
    Text* b = MakeText("Body", t, 20, TextAnchor::UpperLeft, Color::white());
    // Bottom margin 62 and top margin 58 keep the body clear of the separator, which ends at 52,
    // and of the header, which ends at 54. Change these numbers together.
    Stretch(b->gameObject(), t, Edge::Whole, 18.0f, 62.0f, 58.0f);
    b->SetLineSpacing(1.05f);
    GameObject* sep = GameObject::Create("Sep");
    Stretch(sep, t, Edge::Bottom, 18.0f, 50.0f, 52.0f);
    sep->AddComponent<Image>()->SetColor(Color(1.0f, 1.0f, 1.0f, 0.15f));
    Text* f = MakeText("Footer", t, 15, TextAnchor::MiddleLeft, Color(0.7f, 0.8f, 0.9f, 1.0f));
    Stretch(f->gameObject(), t, Edge::Bottom, 18.0f, 10.0f, 44.0f);
    header = h;
    body = b;
    footer = f;
}

void SideDeck::ToggleOpen() {
    const float now = Time::unscaledTime();
    // Measured in unscaled time, so the guard also runs out while game time is stopped. A toggle
    // that comes too soon is dropped and does not restart the guard.
    if (now - lastToggleTime < kToggleGuard) return;
    lastToggleTime = now;
    SetOpen(!open);
}

void SideDeck::SetOpen(bool on) {
    open = on;
    SideDeckFlags::Open = on;
    if (root) root->SetActive(on);
    if (!on) return;
    // Clearing init makes the next Place jump straight to the current gaze instead of gliding over
    // from where the deck was last closed.
    init = false;
    page = 0;
    pageTimer = GetPageDuration(0);
    Refresh();
    Seen();
}

int SideDeck::NewsPages() const {
    if (!news || news->Items.empty() || itemsPerPage <= 0) return 0;
    const int n = static_cast<int>(news->Items.size());
    // Rounds up so that a partly filled last page counts: 7 items at 3 per page give (7 + 2) / 3 =
    // 3 pages.
    return (n + itemsPerPage - 1) / itemsPerPage;
}

float SideDeck::GetPageDuration(int p) const { return p == 0 ? 10.0f : p == 1 ? 5.0f : autoPageSeconds; }

void SideDeck::ChangePage(int delta) {
    int p = page + delta;
    // Without tips the pages form a ring. The second addition is needed because % keeps the sign
    // in C++: with 5 pages, going back from 0 gives -1 % 5 = -1, then 4. With tips there is no
    // last page, so only the lower end is held at 0.
    if (TipsLibrary::Count() == 0) {
        const int pages = NewsPages() + 2;
        p = ((p % pages) + pages) % pages;
    } else if (p < 0) {
        p = 0;
    }
    page = p;
    // Every page change restarts the timer, so a page reached by hand also gets its full time.
    pageTimer = GetPageDuration(page);
    Refresh();
    Seen();
}

// Tests the page in the same order as Refresh; a new kind of page has to be added to both, or the
// record of seen pages will not match what was drawn.
SideDeck::PageKind SideDeck::Kind() const {
    if (page == 1) return PageKind::Audio;
    if (page >= 2 && page - 2 < NewsPages()) return PageKind::News;
    if (page >= 2 && TipsLibrary::Count() > 0) return PageKind::Tips;
    return PageKind::Progress;
}

const char* SideDeck::KindName(PageKind k) {
    switch (k) {
    case PageKind::Progress: return "progress";
    case PageKind::Audio: return "audio";
    case PageKind::News: return "news";
    case PageKind::Tips: return "tips";
    }
    return "progress";
}

void SideDeck::Seen() { pagesSeen_.push_back(Kind()); }

void SideDeck::Refresh() {
    if (!header || !body || !footer) return;
    sb.clear();
    const int n = NewsPages();
    if (page == 1) {
        AppendAudioPage();
    } else if (page >= 2 && page - 2 < n) {
        AppendNewsPage(page - 2);
    } else if (page >= 2 && TipsLibrary::Count() > 0) {
        AppendTipsPage(page - n - 2);
    } else {
        // Reached for page 0 and for a number that no longer has content, for example when there
        // are fewer news pages than before and no tips. Resetting page keeps the next step from
        // starting at a page that does not exist.
        page = 0;
        AppendProgressPage();
    }
}

void SideDeck::AppendProgressPage() {
    const std::string& name = UserProfile::Current().runnerName;
    const std::string title = UserProfile::IsDefaultName(name) ? ProgressTexts::T("deck_title")
                                                               : ProgressTexts::F("deck_title_name", ToUpper(name));
    header->SetText("<b>" + title + "</b>");
    const CoachDirector* director = CoachDirector::Instance();
    // With no coach in the scene the number and date style comes from the current language, and
    // DeckText gets null in place of the stats.
    const Culture& culture = director ? director->Culture() : CoachDirector::CultureFor(Loc::Current());
    body->SetText(RunProgress::DeckText(director ? &director->Stats() : nullptr, culture));
    footer->SetText(Loc::T(kFooter));
}

void SideDeck::AppendAudioPage() {
    header->SetText("<b>" + ProgressTexts::T("deck_audio") + "</b>");
    // The highlighted row differs only in colour and weight, not in size, so moving the highlight
    // leaves the layout alone. ClickAt finds the rows by fixed heights; a change of sizes or blank
    // lines here needs its bands adjusted too.
    auto row = [this](int index, float value) {
        if (deckAudioRow == index) {
            sb += "<size=22><color=#00E676><b>" + QuestAudioManager::FormatSlider(value, 10) + "</b></color></size>\n\n";
        } else {
            sb += "<size=22><color=#FFFFFF>" + QuestAudioManager::FormatSlider(value, 10) + "</color></size>\n\n";
        }
    };
    sb += "<size=20><color=#00E5FF><b>♫ " + ProgressTexts::T("deck_music") + "</b></color></size>\n";
    row(0, QuestAudioManager::MusicVolume());
    sb += "<size=20><color=#00E5FF><b>🔊 " + ProgressTexts::T("deck_sfx") + "</b></color></size>\n";
    row(1, QuestAudioManager::SfxVolume());
    if (const QuestWebRadioPlayer* player = QuestWebRadioPlayer::Instance())
        sb += "<size=17><color=#7FD8FF><b>" + player->CurrentStationShortLabel() + "</b></color></size>\n";
    body->SetText(sb);
    footer->SetText(Loc::T(kAudioFooter));
}

void SideDeck::AppendNewsPage(int b) {
    std::string h = "<b>" + Loc::T("NOTIZIE DEL GIORNO") + "</b>";
    if (news->Country.size() == 2) h += "  <size=18><color=#7FD8FF>" + EscapeRichText(news->Country) + "</color></size>";
    header->SetText(h);
    const int count = static_cast<int>(news->Items.size());
    for (int slot = 0; slot < itemsPerPage; ++slot) {
        // Index into the whole list: with 3 per page, page b = 2 starts at item 6, and if there
        // are 7 items the next slot ends the loop.
        const int i = b * itemsPerPage + slot;
        if (i >= count) break;
        const NewsFeed::Item& item = news->Items[static_cast<size_t>(i)];
        // Feed text is outside text: escaped, so it cannot set sizes or colours of the page.
        sb += "<b>" + EscapeRichText(item.title) + "</b>\n";
        if (!item.source.empty()) sb += "<size=16><color=#7FD8FF>" + EscapeRichText(item.source) + "</color></size>";
        if (!item.summary.empty())
            sb += "<size=16><color=#C8D3E0>  " + EscapeRichText(item.summary) + "</color></size>";
        sb += "\n";
        if (slot < itemsPerPage - 1) sb += kSpacer;
    }
    body->SetText(sb);
    std::string f = Format("{0}/{1}   •   ", b + 1, NewsPages()) + Loc::T(kFooter);
    if (news->LastUpdate.year > 2000) f += Format("   •   {0:HH:mm}", news->LastUpdate);
    footer->SetText(f);
}

void SideDeck::AppendTipsPage(int k) {
    header->SetText("<b>" + Loc::T("CONSIGLI E CURIOSITÀ") + "</b>");
    // Tips are drawn only when their page is first reached and are then kept, so paging back shows
    // the same ones again.
    while (static_cast<int>(tipPages.size()) <= k) {
        std::vector<TipsLibrary::Tip> tips;
        tips.reserve(static_cast<size_t>(itemsPerPage));
        for (int i = 0; i < itemsPerPage; ++i) tips.push_back(TipsLibrary::Next());
        tipsShown_ += itemsPerPage;
        tipPages.push_back(std::move(tips));
    }
    const std::vector<TipsLibrary::Tip>& tips = tipPages[static_cast<size_t>(k)];
    for (size_t i = 0; i < tips.size(); ++i) {
        if (tips[i].text.empty()) continue;
        std::string colour;
        const std::string label = TipsLibrary::CategoryLabel(tips[i].category, colour);
        sb += "<size=15><b><color=" + colour + ">" + label + "</color></b></size>\n" + tips[i].text + "\n";
        if (i + 1 < static_cast<size_t>(itemsPerPage)) sb += kSpacer;
    }
    body->SetText(sb);
    // Trimming waits until the body is set, because erasing invalidates the tips reference. Page
    // drops by the same amount, so it still points at the same tips: with 2 news pages, page 16 is
    // tip page 12; after dropping 4 it is page 12 and tip page 8.
    if (tipPages.size() > kMaxTipPages) {
        tipPages.erase(tipPages.begin(), tipPages.begin() + static_cast<long>(kDroppedTipPages));
        page -= static_cast<int>(kDroppedTipPages);
    }
    std::string f = Loc::T(kFooter);
    // Shows when the next news is due: the last update plus the refresh interval, so 08:50 with 30
    // minutes reads 09:20.
    if (news && news->LastUpdate.year > 2000)
        f += Format("   •   {0} {1:HH:mm}", Loc::T("Notizie alle"),
                    news->LastUpdate.AddSeconds(static_cast<double>(news->refreshMinutes) * 60.0));
    footer->SetText(f);
}

void SideDeck::Pulse() { XRInput::Pulse(0.12f, 0.08f, MenuPanel::kPulseSeconds, Controller::LTouch); }

void SideDeck::StepAudioRow(float delta) {
    if (QuestAudioManager* audio = QuestAudioManager::Instance()) {
        if (deckAudioRow == 0) audio->AdjustMusic(delta, true);
        else audio->AdjustSfx(delta, true);
    }
}

void SideDeck::Update() {
    if (duplicate_) return;
    // Y and N are letters of a name while the profile editor is open.
    const bool letterKey = !RunScreensFlags::ProfileOpen && AnyKeyDown({Key::Y, Key::N});
    if (LeftOrActiveDown(ControllerButton::Y) || letterKey) {
        ToggleOpen();
        // Reads open after the toggle, so a press dropped by the guard announces the unchanged
        // state.
        if (WatchLink* watch = FindLink<WatchLink>())
            watch->ShowWatchBanner(open ? "SIDEDECK APERTO" : "SIDEDECK CHIUSO", 3.0f);
    }
    if (!open) return;
    Input::SetCursorLocked(false);
    LookUps();
    // Handled before the buttons because a right trigger pull can be both a pointed click and a
    // plain step forward; the result tells the code below that the pull is already used.
    const bool triggerClicked = HandlePointerInput();

    const float dt = Time::deltaTime();
    stickCooldown -= dt;
    Vector2 stick = XRInput::Thumbstick(Controller::LTouch);
    // A squared length under 0.01 means a deflection under 0.1; the left stick then counts as idle
    // and the active controller's stick is read instead.
    if (stick.sqrMagnitude() < 0.01f) stick = XRInput::Thumbstick(kActive);
    const bool stickRight = LeftOrActiveDown(ControllerButton::ThumbstickRight);
    const bool stickLeft = LeftOrActiveDown(ControllerButton::ThumbstickLeft);
    const bool stickUp = LeftOrActiveDown(ControllerButton::ThumbstickUp);
    const bool stickDown = LeftOrActiveDown(ControllerButton::ThumbstickDown);
    const bool keyForward = AnyKeyDown({Key::Return, Key::KeypadEnter, Key::Space, Key::Tab, Key::PageDown,
                                        Key::RightArrow, Key::DownArrow});
    const bool keyBack = AnyKeyDown({Key::PageUp, Key::LeftArrow, Key::UpArrow});
    const bool trigger =
        !triggerClicked && (Down(ControllerButton::IndexTrigger, Controller::RTouch) || Down(ControllerButton::IndexTrigger, kActive));

    // One cooldown covers stick, keys and trigger. A stick held over therefore repeats once per
    // kToggleGuard rather than on every frame.
    if (stickCooldown <= 0.0f) {
        if (page == 1) {
            // On the audio page the stick adjusts: sideways steps the highlighted row, up and down move it.
            int adjust = 0, move = 0;
            if (stick.x > kStickThreshold || stickRight) adjust = 1;
            else if (stick.x < -kStickThreshold || stickLeft) adjust = -1;
            else if (stick.y > kStickThreshold || stickUp) move = -1;
            else if (stick.y < -kStickThreshold || stickDown) move = 1;
            if (adjust != 0 || move != 0) {
                if (adjust != 0) StepAudioRow(0.1f * static_cast<float>(adjust));
                else deckAudioRow = Mathf::Clamp(deckAudioRow + move, 0, 1);
                // Adjusting restarts the page timer, so the audio page does not turn away while
                // someone is setting the volume.
                pageTimer = GetPageDuration(1);
                Refresh();
                stickCooldown = kToggleGuard;
                Pulse();
                return;
            }
        }
        int step = 0;
        // On the audio page the stick is left out of both directions, as it already adjusts the
        // rows there; keys and trigger still turn the page.
        if (page != 1 && (stick.y < -kStickThreshold || stick.x > kStickThreshold || stickRight || stickDown)) step = 1;
        else if (keyForward || trigger) step = 1;
        else if (page != 1 && (stick.y > kStickThreshold || stick.x < -kStickThreshold || stickLeft || stickUp)) step = -1;
        else if (keyBack) step = -1;
        if (step != 0) {
            ChangePage(step);
            stickCooldown = kToggleGuard;
            Pulse();
            return;
        }
    }
    pageTimer -= dt;
    if (pageTimer <= 0.0f) ChangePage(1);
}

// Looks for one click per frame, in the order mouse, pinch, right trigger, and passes its ray on
// to the panel. Returns true only when the trigger supplied the click.
bool SideDeck::HandlePointerInput() {
    Ray ray;
    bool clicked = false, byTrigger = false;
    if (Input::mousePresent() && Input::GetMouseButtonDown(MouseButton::Left)) {
        if (Camera* cam = Camera::main()) {
            const Vector2 m = Input::mousePosition();
            ray = cam->ScreenPointToRay(Vector3(m.x, m.y, 0.0f));
            clicked = true;
        }
    }
    XRHand* hand = HandRayUtil::PickHand(rightHand.get(), leftHand.get());
    if (hand) {
        const bool pinch = HandRayUtil::IsPinching(hand, pinchWasDown);
        Ray handRay;
        // Only the frame in which the pinch begins counts, so holding the fingers together does
        // not click again.
        if (!clicked && pinch && !pinchWasDown &&
            HandRayUtil::GetRay(hand, hand == leftHand.get(), EyeOrCamera(head.get()), handRay)) {
            ray = handRay;
            clicked = true;
        }
        pinchWasDown = pinch;
    } else {
        // With no hand to read, the state is reset, so a pinch seen once a hand is back counts as
        // a new one.
        pinchWasDown = false;
    }
    if (!clicked && rightCtrlAnchor && Down(ControllerButton::IndexTrigger, Controller::RTouch)) {
        ray = Ray(rightCtrlAnchor->position(), rightCtrlAnchor->forward());
        clicked = byTrigger = true;
    }
    if (clicked && root) ClickAt(PanelPoint(ray));
    return byTrigger;
}

// Meets the ray with a plane through the panel centre that faces the eye, then converts the hit to
// canvas units. Place turns the panel towards the eye too, so the two planes agree apart from head
// movement since the last placement.
Vector2 SideDeck::PanelPoint(const Ray& ray) const {
    Transform* panel = root->transform();
    const Vector3 centre = panel->position();
    Transform* eyes = EyeOrCamera(head.get());
    const Vector3 eye = eyes ? eyes->position() : centre + Vector3::up();
    Vector3 normal = eye - centre;
    if (normal.sqrMagnitude() < 0.001f) normal = -panel->forward();
    normal = normal.normalized();
    float t = kMissDistance;
    const float denom = Vector3::Dot(ray.direction, normal);
    // A ray almost parallel to the plane, or one whose hit lies behind its origin, keeps
    // kMissDistance; the point that far along the ray is then judged by ClickAt like any other.
    if (std::fabs(denom) > 1e-6f) {
        const float hit = Vector3::Dot(centre - ray.origin, normal) / denom;
        if (hit > 0.0f) t = hit;
    }
    const Vector3 local = panel->InverseTransformPoint(ray.origin + ray.direction * t);
    return Vector2(local.x, local.y);
}

// Takes canvas units from the panel centre, x to the right and y up. A click beyond the panel area
// still turns to the next page.
void SideDeck::ClickAt(Vector2 p) {
    if (std::fabs(p.x) > 320.0f || std::fabs(p.y) > 260.0f) {
        ChangePage(1);
        return;
    }
    // The left half lowers and the right half raises by 0.1: a click at (-100, 50) takes music
    // down one step. The bands meet at y = 15, which belongs to the music row. Clicks outside them
    // fall through to paging.
    if (page == 1 && p.x >= -240.0f && p.x <= 240.0f) {
        const float delta = p.x < 0.0f ? -0.1f : 0.1f;
        if (p.y >= 15.0f && p.y <= 115.0f) {
            deckAudioRow = 0;
            StepAudioRow(delta);
            pageTimer = GetPageDuration(1);
            Refresh();
            return;
        }
        if (p.y >= -75.0f && p.y < 15.0f) {
            deckAudioRow = 1;
            StepAudioRow(delta);
            pageTimer = GetPageDuration(1);
            Refresh();
            return;
        }
    }
    // Only the lower left corner goes back: (-200, -180) does, while (0, -180) goes forward.
    if (p.y <= -145.0f && p.x < -80.0f) ChangePage(-1);
    else ChangePage(1);
}

void SideDeck::LookUps() {
    // Each reference is searched for only while it is empty, so after everything is found the call
    // costs a few checks per frame.
    if (!head) {
        if (GameObject* eye = GameObject::Find("CenterEyeAnchor")) head = eye->transform();
        else if (Camera* cam = Camera::main()) head = cam->transform();
    }
    if (!rightHand || !leftHand) {
        FindObjectsOfType(handScratch_, true); // kept between frames: the search allocates only the first time
        for (XRHand* h : handScratch_) {
            const std::string name = ToLower(h->gameObject()->name());
            const bool preferred = Contains(name, "buildingblock");
            if (Contains(name, "right") || Contains(name, "_r")) {
                // The first match fills an empty slot, but a name containing "buildingblock"
                // replaces whatever is there, so the choice does not depend on that object being
                // listed first.
                if (!rightHand || preferred) rightHand = h;
            } else if (Contains(name, "left") || Contains(name, "_l")) {
                if (!leftHand || preferred) leftHand = h;
            }
        }
        handScratch_.clear();
    }
    if (!rightCtrlAnchor)
        if (GameObject* anchor = GameObject::Find("RightControllerAnchor")) rightCtrlAnchor = anchor->transform();
}

void SideDeck::LateUpdate() {
    if (duplicate_ || !open || !root) return;
    Place();
}

void SideDeck::Place() {
    Transform* eyes = EyeOrCamera(head.get());
    if (!eyes) return;
    const Vector3 f = eyes->forward();
    const Vector3 flat(f.x, 0.0f, f.z);
    // Looking almost straight up or down gives no usable heading, so the last yaw is kept.
    // Otherwise 0 degrees is +z and 90 is +x.
    const float gaze = flat.sqrMagnitude() <= 0.0001f ? smoothedYaw : std::atan2(f.x, f.z) * Mathf::Rad2Deg;
    if (!init) {
        smoothedYaw = gaze;
        init = true;
    } else {
        // Smoothing that does not depend on the frame rate: about 63% of the gap closes in 0.6 s,
        // which at 72 frames per second is roughly 2.3% per frame. DeltaAngle takes the short way
        // round, so 350 to 10 turns by +20 and not by -340.
        const float k = 1.0f - std::exp(-Time::deltaTime() / 0.6f);
        smoothedYaw += Mathf::DeltaAngle(smoothedYaw, gaze) * k;
    }
    // Only the yaw follows the head, so nodding does not move the deck. Subtracting yawLeft puts
    // it to the left: gaze 0 with 30 gives a heading of -30, where x is -0.5.
    const Vector3 d = Quaternion::Euler(0.0f, smoothedYaw - yawLeft, 0.0f) * Vector3::forward();
    const Vector3 eye = eyes->position();
    const Vector3 pos = eye + d * distance + Vector3::down() * below;
    // The panel's forward axis points away from the eye, which is why PanelPoint uses the negated
    // forward as its fallback normal.
    root->transform()->SetPositionAndRotation(pos, Quaternion::LookRotation(pos - eye, Vector3::up()));
}

void SideDeck::OnNewsUpdated() {
    // Fresh news can change how many news pages precede the tips, so a kept page number could land
    // on other content. The deck returns to the first page and draws new tips later; while closed,
    // nothing is redrawn or recorded.
    page = 0;
    tipPages.clear();
    if (open) {
        Refresh();
        Seen();
    }
}

} // namespace jv
