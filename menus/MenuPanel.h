#pragma once
// The floating panels of the front end, built in code: one flat world-space canvas in front of the runner,
// worked by a pointer ray from a tracked hand, a touch controller or the mouse. The ray is intersected with
// the panel's plane and the hit turned into normalised panel coordinates (x 0 left .. 1 right, y 0 bottom ..
// 1 top, bounds included), which the screens compare with fixed rectangles; no UI event system takes part.
//
// MenuPanel keeps what every such panel shares: the canvas and its upkeep, placement in front of the head
// and keeping it in view, the head and the pointers, the pointer ray and its priority, the hit test, the
// pointer dot and the laser, the hit test against the lines of a multi-line text, element builders and the
// haptic ticks. A screen owns one MenuPanel and calls it from its own frame handler.
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Ray.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Font.h"

namespace jv {

class Canvas;
class Image;
class LineRenderer;
class Outline;
class RectTransform;
class Sprite;
class Text;
class XRHand;

// What differs from one panel to another; the defaults are the run menus'.
struct MenuPanelParams {
    Vector2 canvasSize{1920.0f, 1080.0f};
    float scale = 0.00088f;          // metres per canvas unit
    float distance = 1.45f;          // along the horizontal gaze, at head height
    float snapHeight = 0.35f;        // a head this much higher or lower snaps the panel
    float followMin = 0.8f;          // nearer than this, farther than followMax or wider than followAngle:
    float followMax = 2.2f;          //   the panel glides back in front
    float followAngle = 55.0f;       // degrees
    float followRate = 6.0f;         // per second
    float hitMaxDistance = 10.0f;    // along the ray
    float freeLaserLength = 1.5f;
    float laserStartWidth = 0.004f;
    float laserEndWidth = 0.002f;
    Color laserStartColor{0.0f, 0.95f, 0.8f, 0.75f};
    Color laserEndColor{0.0f, 1.0f, 0.6f, 0.95f};
    float dotSize = 18.0f;
    Color dotColor{0.0f, 1.0f, 0.85f, 0.95f};
};

// The tracked-hand pointer, supplied by the hand-ray utility. Until it is installed the hands do not point
// and the controller or the mouse takes over.
struct HandPointerHooks {
    // The hand that points: the right one when tracked, else the left one, else none.
    XRHand* (*pickHand)(XRHand* right, XRHand* left) = nullptr;
    // The smoothed pointing ray of a tracked hand; false when it has none.
    bool (*getRay)(XRHand* hand, bool isLeft, Transform* head, Ray& out) = nullptr;
    // The index pinch with hysteresis (wasDown: it was down at the last query).
    bool (*isPinching)(XRHand* hand, bool wasDown) = nullptr;
    static HandPointerHooks& Installed();
};

class MenuPanel {
public:
    // Room for the rig's hands and their names up front: hands that come later allocate nothing.
    explicit MenuPanel(MenuPanelParams params = {}) : params_(params) {
        handScratch_.reserve(8);
        nameScratch_.reserve(64);
    }

    const MenuPanelParams& params() const { return params_; }

    // The one plain white 4 x 4 sprite every panel tints for its plates, buttons, keys and dots.
    static Sprite* GetSolidSprite();

    // --- building ---
    // A world-space canvas root of canvasSize at the panel's scale; it survives scene loads when asked.
    GameObject* CreatePanel(const std::string& name, int sortingOrder, bool surviveLoads);
    // Destroys the panel (and so the dot) and forgets it; the laser lives on its owner and stays.
    void DestroyPanel();
    GameObject* panel() const { return panel_.get(); }
    Canvas* canvas() const { return canvas_.get(); }
    bool shown() const;
    void SetShown(bool on);
    // The pointer dot, made last so it draws over every other element.
    void MakeDot(const std::string& name = "PointerDot");
    // The laser, a child of `owner` (so it survives a rebuilt panel); made once.
    void EnsureLaser(GameObject* owner, const std::string& name);
    // Anchors rt to the normalised rectangle (x0, y0)-(x1, y1) of its parent, no offsets.
    static void Fill(RectTransform* rt, float x0, float y0, float x1, float y1);
    // A centred rich text over (0.04, yMin)-(0.96, yMax) of the panel: wrapping, vertical overflow, no best fit.
    Text* MakeText(Font* f, float yMin, float yMax, int size, FontStyle style, Color col, const std::string& name = "Text");
    // A solid-sprite image over (x0, y0)-(x1, y1) of parent (the panel when null).
    Image* MakeImage(const std::string& name, float x0, float y0, float x1, float y1, Color col,
                     GameObject* parent = nullptr);
    static Outline* AddOutline(GameObject* on, Color col, Vector2 offset);

    // --- head and pointers ---
    // The cached head while it is active, else "CenterEyeAnchor", else the main camera's object.
    Transform* GetHeadCamera();
    // Finds missing hands (by their objects' names) and controller anchors.
    void EnsurePointers();
    // Forgets both hands and both anchors (focus regained, resume) and looks for them again.
    void ForgetPointers();
    // Forgets what a scene load destroys: head and hands (the anchors are looked up again when gone).
    void ForgetSceneObjects();
    // This frame's pointer: a tracked hand, else a usable touch controller, else the mouse.
    bool GetPointerRay(Ray& ray, bool& isClick, bool& isVrRay, Vector3& rayOrigin);
    // True when the pointer hits the panel inside 0..1 both ways; moves the dot and the laser. `clicked` is
    // this frame's click whatever the hit; on a miss in the distance band normX/normY keep the values
    // outside 0..1 (else -1).
    bool GetNormalizedPointer(float& normX, float& normY, bool& clicked);
    void UpdatePointerVisuals(bool hasHit, float normX, float normY, bool isVrRay, Vector3 rayOrigin, Vector3 hitWorld);
    void ShowFreeLaser(const Ray& ray);
    void HidePointer();
    // The laid-out line of body nearest to normY (within 26 units), or a fixed grid before its layout; -1 none.
    static int GetHoveredBodyLine(Text* body, float normY, int maxRows, float canvasHeight = 1080.0f);

    // --- upkeep and placement ---
    void UpdateCanvasMode();
    void Place(bool snap);
    void KeepInView();

    // --- haptics: one 0.1 s pulse on the right and then the left controller ---
    static void Tick();
    static void Haptic();
    static constexpr float kPulseSeconds = 0.1f;

    // The hand pinch was down at the last hand query; a screen that (re)appears forces it true so that a
    // pinch still held does not click.
    bool pinchWasDown = false;

    XRHand* rightHand() const { return rightHand_.get(); }
    XRHand* leftHand() const { return leftHand_.get(); }
    Transform* rightControllerAnchor() const { return rightCtrlAnchor_.get(); }
    Transform* leftControllerAnchor() const { return leftCtrlAnchor_.get(); }
    LineRenderer* laser() const { return laserLine_.get(); }
    RectTransform* dot() const { return pointerDotRt_.get(); }

private:
    MenuPanelParams params_;
    Ref<GameObject> panel_;
    Ref<Canvas> canvas_;
    Ref<RectTransform> pointerDotRt_;
    Ref<Image> pointerDotImg_;
    Ref<LineRenderer> laserLine_;
    Ref<Transform> head_;
    Ref<XRHand> rightHand_, leftHand_;
    Ref<Transform> rightCtrlAnchor_, leftCtrlAnchor_;
    std::vector<XRHand*> handScratch_; // kept: the hand search runs only while a hand is missing
    std::string nameScratch_;
};

} // namespace jv
