/*
 * Builds a world-space panel, works out where the player points on it, and keeps it in front of
 * the head. CreatePanel comes first, since the text and dot builders need its object as parent.
 * For pointing, GetNormalizedPointer takes a ray from GetPointerRay (hand, then controller, then
 * mouse), intersects it with the panel's plane, returns the position as fractions of the canvas
 * and updates the dot and laser. Placement is separate: KeepInView decides whether the panel has
 * drifted too far and Place moves it. Scene objects are held in handles that are searched for
 * again once empty.
 */
#include "menus/MenuPanel.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "platform/scene/Statics.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/xr/XR.h"

namespace jv {
namespace {

// Shared by all panels. Both are made on first need, and made again if the object behind the
// handle has gone.
EngineStatic<Ref<Sprite>> s_solidSprite;
EngineStatic<Ref<Material>> s_laserMaterial;

// Compares case-sensitively, so the text must already be lower case and the part written in lower
// case.
bool NameHas(const std::string& lower, const char* part) { return lower.find(part) != std::string::npos; }

// A controller the headset lists as connected or reports tracked.
bool Usable(Controller c) {
    return XRInput::IsConnected(c) || XRInput::IsPositionTracked(c) || XRInput::IsOrientationTracked(c);
}

Transform* FindAnchor(const char* name) {
    GameObject* go = GameObject::Find(name);
    return go ? go->transform() : nullptr;
}

} // namespace

// One table of hand functions for the whole process, returned by reference so that it can be
// filled from outside. GetPointerRay skips hands entirely unless all three functions it needs are
// set.
HandPointerHooks& HandPointerHooks::Installed() {
    static HandPointerHooks hooks; // function pointers only: the same in every engine
    return hooks;
}

// A plain white square, so that the colour set on each image is the one seen.
Sprite* MenuPanel::GetSolidSprite() {
    if (Sprite* s = s_solidSprite->get()) return s;
    Texture2D* tex = Texture2D::Create(4, 4, TextureFormat::RGBA32, false);
    // One entry per pixel of the 4 by 4 texture; the two sizes must change together.
    std::array<Color32, 16> white;
    white.fill(Color32(255, 255, 255, 255));
    tex->SetPixels32(white);
    tex->Apply();
    Sprite* s = Sprite::Create(tex, Rect(0.0f, 0.0f, 4.0f, 4.0f), Vector2(0.5f, 0.5f));
    s_solidSprite = s;
    return s;
}

// --- building ---

GameObject* MenuPanel::CreatePanel(const std::string& name, int sortingOrder, bool surviveLoads) {
    // A MenuPanel owns one panel at a time, so building again replaces the old one and drops the
    // handles to its dot.
    DestroyPanel();
    GameObject* go = GameObject::Create(name);
    if (surviveLoads) Engine::Current().DontDestroyOnLoad(go);
    Canvas* c = go->AddComponent<Canvas>();
    c->SetRenderMode(RenderMode::WorldSpace);
    c->SetSortingOrder(sortingOrder);
    c->SetSize(params_.canvasSize);
    // The scale turns canvas units into metres: at 0.001, a canvas 1000 units wide would measure 1
    // metre.
    go->transform()->SetLocalScale(Vector3::one() * params_.scale);
    panel_ = go;
    canvas_ = c;
    return go;
}

// The dot is a child of the panel and goes with it, so its handles are cleared too. The laser
// hangs under its own owner and is left alone. Clearing panel_ makes shown() false at once.
void MenuPanel::DestroyPanel() {
    if (GameObject* p = panel_.get()) Object::Destroy(p);
    panel_ = nullptr;
    canvas_ = nullptr;
    pointerDotRt_ = nullptr;
    pointerDotImg_ = nullptr;
}

bool MenuPanel::shown() const { return panel_ && panel_->activeSelf(); }

void MenuPanel::SetShown(bool on) {
    if (GameObject* p = panel_.get(); p && p->activeSelf() != on) p->SetActive(on);
}

// Needs a panel, else it does nothing. Anchors and pivot sit at the centre because
// UpdatePointerVisuals writes the dot's position as an offset from the panel's centre.
void MenuPanel::MakeDot(const std::string& name) {
    if (!panel_) return;
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(panel_->transform(), false);
    RectTransform* rt = RectTransform::Of(go);
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({params_.dotSize, params_.dotSize});
    rt->SetAnchoredPosition(Vector2::zero());
    Image* img = go->AddComponent<Image>();
    img->SetSprite(GetSolidSprite());
    img->SetColor(params_.dotColor);
    img->SetRaycastTarget(false);
    go->SetActive(false);
    pointerDotRt_ = rt;
    pointerDotImg_ = img;
}

// Can be called repeatedly: it returns while a laser exists and builds a new one after the old one
// was destroyed with its owner.
void MenuPanel::EnsureLaser(GameObject* owner, const std::string& name) {
    if (laserLine_ || !owner) return;
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(owner->transform(), false);
    LineRenderer* lr = go->AddComponent<LineRenderer>();
    // The end points are given in world coordinates, so the owner's own movement must not shift
    // them.
    lr->SetUseWorldSpace(true);
    lr->SetPositionCount(2);
    lr->SetStartWidth(params_.laserStartWidth);
    lr->SetEndWidth(params_.laserEndWidth);
    lr->SetStartColor(params_.laserStartColor);
    lr->SetEndColor(params_.laserEndColor);
    // One material serves the lasers of all panels. If the shader is not found, the line goes
    // without it and the next laser built tries again.
    if (!s_laserMaterial->get())
        if (const Shader* sh = Shader::Find("Sprites/Default")) s_laserMaterial = Material::Create(sh, "LaserRay");
    if (Material* m = s_laserMaterial->get()) lr->SetSharedMaterial(m);
    lr->SetEnabled(false);
    laserLine_ = lr;
}

// The corners are fractions of the parent's size, from 0 to 1, so the element follows when the
// parent is resized.
void MenuPanel::Fill(RectTransform* rt, float x0, float y0, float x1, float y1) {
    if (rt) rt->Stretch({x0, y0}, {x1, y1});
}

// Returns null without a panel. A null font keeps the component's own. Text too long for its band
// runs over the band's edge instead of being cut off.
Text* MenuPanel::MakeText(Font* f, float yMin, float yMax, int size, FontStyle style, Color col, const std::string& name) {
    if (!panel_) return nullptr;
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(panel_->transform(), false);
    Text* t = go->AddComponent<Text>();
    if (f) t->SetFont(f);
    t->SetFontSize(size);
    t->SetFontStyle(style);
    t->SetColor(col);
    t->SetAlignment(TextAnchor::MiddleCenter);
    t->SetSupportRichText(true);
    t->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    t->SetVerticalOverflow(VerticalWrapMode::Overflow);
    t->SetResizeTextForBestFit(false);
    t->SetRaycastTarget(false);
    // The caller chooses only the vertical band; 4% margins at the sides leave 92% of the width.
    Fill(t->rectTransform(), 0.04f, yMin, 0.96f, yMax);
    return t;
}

Image* MenuPanel::MakeImage(const std::string& name, float x0, float y0, float x1, float y1, Color col, GameObject* parent) {
    // No parent means the panel itself. With neither, the result is null, which callers must
    // expect.
    if (!parent) parent = panel_.get();
    if (!parent) return nullptr;
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    Image* img = go->AddComponent<Image>();
    img->SetSprite(GetSolidSprite());
    img->SetColor(col);
    img->SetRaycastTarget(false);
    Fill(img->rectTransform(), x0, y0, x1, y1);
    return img;
}

Outline* MenuPanel::AddOutline(GameObject* on, Color col, Vector2 offset) {
    if (!on) return nullptr;
    Outline* o = on->AddComponent<Outline>();
    o->SetEffectColor(col);
    o->SetEffectDistance(offset);
    return o;
}

// --- head and pointers ---

Transform* MenuPanel::GetHeadCamera() {
    // The cached head is used only while it is active. Otherwise the headset's eye anchor is
    // preferred and the main camera is the fallback, so a desktop session also has a head. The
    // result can be null.
    if (Transform* h = head_.get(); h && h->gameObject()->activeInHierarchy()) return h;
    GameObject* eye = GameObject::Find("CenterEyeAnchor");
    if (!eye)
        if (Camera* cam = Camera::main()) eye = cam->gameObject();
    head_ = eye ? eye->transform() : nullptr;
    return head_.get();
}

// Runs on every pointer query but searches only for what is missing, so objects that appear late
// are still picked up.
void MenuPanel::EnsurePointers() {
    if (!rightHand_ || !leftHand_) {
        handScratch_.clear(); // the search appends
        FindObjectsOfType<XRHand>(handScratch_, true);
        for (XRHand* h : handScratch_) {
            std::string& lower = nameScratch_;
            ToLowerInto(lower, h->gameObject()->name());
            // A "buildingblock" hand replaces one already chosen, while other hands only fill an
            // empty slot. The order in which the search lists hands therefore doesn't let a plain
            // hand displace a preferred one.
            const bool preferred = NameHas(lower, "buildingblock");
            if (NameHas(lower, "right") || NameHas(lower, "_r")) {
                if (!rightHand_ || preferred) rightHand_ = h;
            } else if (NameHas(lower, "left") || NameHas(lower, "_l")) {
                if (!leftHand_ || preferred) leftHand_ = h;
            }
        }
    }
    if (!rightCtrlAnchor_) rightCtrlAnchor_ = FindAnchor("RightControllerAnchor");
    if (!leftCtrlAnchor_) leftCtrlAnchor_ = FindAnchor("LeftControllerAnchor");
}

// Searches again at once, while ForgetSceneObjects only clears and leaves the search to the next
// use. That one also drops the head but keeps the controller anchors.
void MenuPanel::ForgetPointers() {
    rightHand_ = leftHand_ = nullptr;
    rightCtrlAnchor_ = leftCtrlAnchor_ = nullptr;
    EnsurePointers();
}

void MenuPanel::ForgetSceneObjects() {
    head_ = nullptr;
    rightHand_ = leftHand_ = nullptr;
}

// The first source that yields a ray wins, and false means none did. Call it once per frame: it
// updates pinchWasDown, so a second call in the same frame would no longer see a new pinch as a
// click.
bool MenuPanel::GetPointerRay(Ray& ray, bool& isClick, bool& isVrRay, Vector3& rayOrigin) {
    ray = Ray();
    ray.origin = Vector3::zero();
    isClick = false;
    isVrRay = false;
    rayOrigin = Vector3::zero();
    EnsurePointers();

    // A tracked hand first.
    const HandPointerHooks& hooks = HandPointerHooks::Installed();
    if (hooks.pickHand && hooks.getRay && hooks.isPinching) {
        if (XRHand* hand = hooks.pickHand(rightHand_.get(), leftHand_.get())) {
            Ray r;
            if (hooks.getRay(hand, hand == leftHand_.get(), GetHeadCamera(), r)) {
                ray = r;
                rayOrigin = r.origin;
                isVrRay = true;
                // pinchWasDown does two jobs: it selects the holding threshold and it marks the
                // moment of the click. Pinch states of false, true, true, false give one click, on
                // the second reading.
                const bool pinch = hooks.isPinching(hand, pinchWasDown);
                isClick = pinch && !pinchWasDown;
                pinchWasDown = pinch;
                return true;
            }
        }
    }

    // A touch controller next.
    const bool leftTrigger = XRInput::GetDown(ControllerButton::IndexTrigger, Controller::LTouch);
    const bool pressX = XRInput::GetDown(ControllerButton::X, Controller::LTouch);
    const bool click = XRInput::GetDown(ControllerButton::IndexTrigger, Controller::RTouch) || leftTrigger ||
                       XRInput::GetDown(ControllerButton::IndexTrigger, Controller::Active) ||
                       XRInput::GetDown(ControllerButton::A, Controller::RTouch) || pressX;
    const bool leftUsable = Usable(Controller::LTouch), rightUsable = Usable(Controller::RTouch);
    if (leftUsable || rightUsable) {
        // A left trigger or X press moves the ray to the left controller for that frame, so the
        // click lands where the clicking hand points. In other frames the right one comes first,
        // if it is usable and has an anchor.
        const bool preferLeft = (leftTrigger || pressX) && leftCtrlAnchor_;
        Transform* anchor = nullptr;
        if (leftUsable && preferLeft) anchor = leftCtrlAnchor_.get();
        else if (rightUsable && rightCtrlAnchor_) anchor = rightCtrlAnchor_.get();
        else if (leftUsable && leftCtrlAnchor_) anchor = leftCtrlAnchor_.get();
        // A usable controller without an anchor gives no ray, and the mouse gets its turn.
        if (anchor) {
            ray = Ray(anchor->position(), anchor->forward().normalized());
            rayOrigin = anchor->position();
            isVrRay = true;
            isClick = click;
            return true;
        }
    }

    // The mouse last.
    if (!Input::mousePresent()) return false;
    Camera* cam = nullptr;
    // The camera on the head is preferred, because Place positions the panel relative to that same
    // head.
    if (Transform* head = GetHeadCamera()) cam = head->gameObject()->GetComponent<Camera>();
    if (!cam) cam = Camera::main();
    if (!cam) return false;
    const Vector2 m = Input::mousePosition();
    ray = cam->ScreenPointToRay(Vector3(m.x, m.y, 0.0f));
    isClick = Input::GetMouseButtonDown(MouseButton::Left);
    isVrRay = false;
    return true;
}

// Gives 0 to 1 from left to right and from bottom to top. A ray that meets the plane beside the
// panel returns false but keeps its outside values; without a plane hit both are -1. clicked
// reports the press even on a miss, so test the return value as well.
bool MenuPanel::GetNormalizedPointer(float& normX, float& normY, bool& clicked) {
    normX = normY = -1.0f;
    clicked = false;
    if (!panel_ || !canvas_) return false;
    Ray ray;
    bool isVr = false;
    Vector3 origin;
    if (!GetPointerRay(ray, clicked, isVr, origin)) {
        UpdatePointerVisuals(false, -1.0f, -1.0f, false, Vector3::zero(), Vector3::zero());
        return false;
    }
    Transform* pt = panel_->transform();
    const Vector3 n = (-pt->forward()).normalized();
    const float d = Vector3::Dot(n, ray.direction);
    // A ray parallel to the panel never meets its plane, and d is the divisor below.
    if (!Mathf::Approximately(d, 0.0f)) {
        // Distance along the ray to the plane. With the panel at z = 2 facing along z and a ray
        // from the origin along z, n is (0, 0, -1), d is -1 and t is -2 / -1 = 2. A negative t
        // lies behind the pointer.
        const float t = (Vector3::Dot(n, pt->position()) - Vector3::Dot(n, ray.origin)) / d;
        if (t > 0.0f && t < params_.hitMaxDistance) {
            const Vector3 hit = ray.GetPoint(t);
            // The panel's local space is in canvas units (its scale turns them into metres).
            const Vector3 local = pt->InverseTransformPoint(hit);
            const Vector2 size = params_.canvasSize;
            // Local coordinates start at the panel's centre, so half the size is added first: on a
            // canvas 1000 units wide, x = -250 gives 0.25.
            normX = (local.x + size.x * 0.5f) / size.x;
            normY = (local.y + size.y * 0.5f) / size.y;
            const bool hasHit = normX >= 0.0f && normX <= 1.0f && normY >= 0.0f && normY <= 1.0f;
            UpdatePointerVisuals(hasHit, normX, normY, isVr, origin, hit);
            // Must follow UpdatePointerVisuals, which has just switched the laser off for the
            // miss. This turns it on again so the player can see where the controller or hand
            // points.
            if (!hasHit && isVr) ShowFreeLaser(ray);
            return hasHit;
        }
    }
    UpdatePointerVisuals(false, -1.0f, -1.0f, false, Vector3::zero(), Vector3::zero());
    if (isVr) ShowFreeLaser(ray);
    normX = normY = -1.0f;
    return false;
}

// The dot shows for any hit, the laser only for hands and controllers. The dot's offset reverses
// the mapping in GetNormalizedPointer: 0.25 on a canvas 1000 units wide gives -250.
void MenuPanel::UpdatePointerVisuals(bool hasHit, float normX, float normY, bool isVrRay, Vector3 rayOrigin,
                                     Vector3 hitWorld) {
    if (RectTransform* dot = pointerDotRt_.get()) {
        if (dot->gameObject()->activeSelf() != hasHit) dot->gameObject()->SetActive(hasHit);
        if (hasHit)
            dot->SetAnchoredPosition({(normX - 0.5f) * params_.canvasSize.x, (normY - 0.5f) * params_.canvasSize.y});
    }
    if (LineRenderer* lr = laserLine_.get()) {
        const bool on = isVrRay && hasHit;
        if (lr->enabled() != on) lr->SetEnabled(on);
        if (on) {
            lr->SetPosition(0, rayOrigin);
            lr->SetPosition(1, hitWorld);
        }
    }
}

void MenuPanel::ShowFreeLaser(const Ray& ray) {
    LineRenderer* lr = laserLine_.get();
    if (!lr) return;
    if (!lr->enabled()) lr->SetEnabled(true);
    lr->SetPosition(0, ray.origin);
    lr->SetPosition(1, ray.GetPoint(params_.freeLaserLength));
}

// For times when the pointer is no longer queried: the dot and laser otherwise keep their last
// state.
void MenuPanel::HidePointer() {
    if (RectTransform* dot = pointerDotRt_.get(); dot && dot->gameObject()->activeSelf()) dot->gameObject()->SetActive(false);
    if (LineRenderer* lr = laserLine_.get(); lr && lr->enabled()) lr->SetEnabled(false);
}

// Returns the row under the pointer, or -1. It measures against the laid-out lines when there are
// at least maxRows of them, and falls back to a fixed grid when there are fewer.
int MenuPanel::GetHoveredBodyLine(Text* body, float normY, int maxRows, float canvasHeight) {
    if (!body) return -1;
    const TextGenerator& gen = body->cachedTextGenerator();
    const std::vector<TextLineInfo>& lines = gen.lines();
    if (static_cast<int>(lines.size()) < maxRows) {
        // The top edge of the first row as a fraction of the panel's height, depending on the
        // number of rows; each row takes about a thirtieth. With 6 rows and normY 0.6, (0.642 -
        // 0.6) / 0.03333 is 1.26, so row 1.
        const float top = maxRows == 6 ? 0.642f : maxRows == 7 ? 0.658f : 0.625f;
        // Floor matters just above the first row: -0.3 becomes -1 and is rejected, while a plain
        // cast would give row 0.
        const int row = static_cast<int>(std::floor((top - normY) / 0.03333f));
        return row >= 0 && row < maxRows ? row : -1;
    }
    // The pointer in the body's own units: its centre sits at its local position above the panel centre.
    const float y = normY * canvasHeight - canvasHeight * 0.5f - body->transform()->localPosition().y;
    int best = -1;
    float bestDist = std::numeric_limits<float>::max();
    for (int i = 0; i < maxRows; ++i) {
        const TextLineInfo& l = lines[static_cast<size_t>(i)];
        // topY is the line's upper edge, so half the height is taken off to reach its middle.
        const float dist = std::fabs(y - (l.topY - l.height * 0.5f));
        if (dist < bestDist) {
            bestDist = dist;
            best = i;
        }
    }
    // The nearest line counts only within 26 canvas units of its middle, so pointing well away
    // from the text selects nothing. With maxRows 0 the distance stays at its maximum and the
    // result is -1.
    return bestDist < 26.0f ? best : -1;
}

// --- upkeep and placement ---

void MenuPanel::UpdateCanvasMode() {
    Canvas* c = canvas_.get();
    if (!panel_ || !c) return;
    // Puts mode, size and scale back to the panel's parameters if something changed them, writing
    // only on a real difference. The size limit is a squared length, so 1e-10 means 0.00001 units.
    if (c->renderMode() != RenderMode::WorldSpace) c->SetRenderMode(RenderMode::WorldSpace);
    if ((c->rectTransform()->sizeDelta() - params_.canvasSize).sqrMagnitude() >= 1e-10f) c->SetSize(params_.canvasSize);
    Transform* t = panel_->transform();
    const Vector3 s = t->localScale();
    if (std::fabs(s.x - params_.scale) > 0.00001f || std::fabs(s.y - params_.scale) > 0.00001f ||
        std::fabs(s.z - params_.scale) > 0.00001f)
        t->SetLocalScale(Vector3::one() * params_.scale);
}

namespace {
// Flattens the gaze so the panel stays upright. Within about 2 degrees of straight up or down
// hardly any horizontal part is left, and the world's forward direction stands in.
Vector3 HorizontalGaze(const Transform& head) {
    Vector3 f = head.forward();
    f.y = 0.0f;
    if (f.sqrMagnitude() < 0.001f) f = Vector3::forward();
    return f.normalized();
}
} // namespace

// The goal is params_.distance ahead of the head at head height, turned along the gaze. A snap
// goes there at once; otherwise one call covers only part of the way.
void MenuPanel::Place(bool snap) {
    Transform* head = GetHeadCamera();
    if (!panel_ || !head) return;
    const Vector3 gaze = HorizontalGaze(*head);
    const Quaternion rot = Quaternion::LookRotation(gaze, Vector3::up());
    const Vector3 pos = head->position() + gaze * params_.distance;
    Transform* t = panel_->transform();
    if (snap) {
        t->SetPositionAndRotation(pos, rot);
        return;
    }
    // Unscaled time keeps the panel following while game time is slowed or paused. At a rate of 3
    // and 0.02 seconds per frame, k is 0.06, or 6% of the remaining way.
    const float k = Mathf::Clamp01(Time::unscaledDeltaTime() * params_.followRate);
    t->SetPositionAndRotation(Vector3::Lerp(t->position(), pos, k), Quaternion::Slerp(t->rotation(), rot, k));
}

// Call it every frame, as each gentle correction is a single step. Following stops as soon as the
// panel is back within the limits, so it need not end up centred.
void MenuPanel::KeepInView() {
    Transform* head = GetHeadCamera();
    if (!panel_ || !head) return;
    const Vector3 panelPos = panel_->transform()->position();
    const Vector3 headPos = head->position();
    // A large height difference is corrected in one jump instead of by following.
    if (std::fabs(panelPos.y - headPos.y) > params_.snapHeight) {
        Place(true);
        return;
    }
    Vector3 gaze = head->forward();
    gaze.y = 0.0f;
    Vector3 offset = panelPos - headPos;
    offset.y = 0.0f;
    // Looking straight up or down, or having the panel directly overhead or underfoot, leaves no
    // horizontal angle to measure, so the panel stays where it is.
    if (gaze.sqrMagnitude() <= 0.001f || offset.sqrMagnitude() <= 0.001f) return;
    const float lengths = gaze.magnitude() * offset.magnitude();
    float angle = 0.0f;
    if (lengths >= 1e-15f)
        angle = std::acos(Mathf::Clamp(Vector3::Dot(gaze, offset) / lengths, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    // This distance includes height, unlike the angle, which is purely horizontal.
    const float dist = Vector3::Distance(headPos, panelPos);
    if (dist < params_.followMin || dist > params_.followMax || angle > params_.followAngle) Place(false);
}

// --- haptics ---

void MenuPanel::Tick() {
    // GetPointerRay does not report which controller points, so both pulse. The values are lower
    // than in Haptic, for a lighter touch of the same length.
    XRInput::Pulse(0.2f, 0.15f, kPulseSeconds, Controller::RTouch);
    XRInput::Pulse(0.2f, 0.15f, kPulseSeconds, Controller::LTouch);
}

void MenuPanel::Haptic() {
    XRInput::Pulse(0.5f, 0.4f, kPulseSeconds, Controller::RTouch);
    XRInput::Pulse(0.5f, 0.4f, kPulseSeconds, Controller::LTouch);
}

} // namespace jv
