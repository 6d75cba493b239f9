#pragma once
// The side deck: a panel floating to the left of the gaze, a little below the eyes, that pages by itself
// through the runner's progress, the audio settings, the day's news and fitness tips. One per application,
// on the persistent object "SideDeck" with the news feed; the watch opens and closes it too.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Ray.h"
#include "platform/math/Vector2.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/xr/XR.h"
#include "wrist/NewsFeed.h"
#include "wrist/TipsLibrary.h"

namespace jv {

class SideDeck final : public Component {
    JV_COMPONENT(SideDeck)
public:
    enum class PageKind { Progress, Audio, News, Tips };
    // Where a rectangle hangs in its parent.
    enum class Edge { Whole, Top, Bottom };

    float yawLeft = 24.0f;
    float distance = 0.9f;
    float below = 0.12f;
    float scale = 0.001f;
    static SideDeck* Instance() { return s_instance.get().get(); }
    float lastToggleTime = -10.0f;
    int itemsPerPage = 3;
    float autoPageSeconds = 12.0f;
    Ref<Transform> head;
    Ref<GameObject> root;
    Ref<Canvas> canvas;
    Ref<Text> header, body, footer;
    Ref<NewsFeed> news;
    bool open = false;
    int page = 0;
    int deckAudioRow = 0;
    float pageTimer = 0.0f;
    float stickCooldown = 0.0f;
    float smoothedYaw = 0.0f;
    bool init = false;
    bool pinchWasDown = false;
    Ref<XRHand> rightHand, leftHand;
    Ref<Transform> rightCtrlAnchor;
    std::string sb;
    std::vector<std::vector<TipsLibrary::Tip>> tipPages;

    static constexpr float kToggleGuard = 0.35f;
    static constexpr float kStickThreshold = 0.45f;
    static constexpr float kMissDistance = 0.9f;
    static constexpr size_t kMaxTipPages = 120;
    static constexpr size_t kDroppedTipPages = 60;
    static constexpr Vector2 kPanelSize{560.0f, 440.0f};

    SideDeck();

    bool IsOpen() const { return open; }
    void ToggleOpen();
    void SetOpen(bool on);
    static void Boot();
    void ChangePage(int delta);
    void Refresh();
    int NewsPages() const;
    float GetPageDuration(int p) const;

    // Layout helpers: a child rectangle of parent on an edge (or the whole), margins in canvas units, and
    // for an edge its near and far distance from that edge; a named text element on it.
    static RectTransform* Stretch(GameObject* go, Transform* parent, Edge edge, float side, float nearEdge = 0.0f,
                                  float farEdge = 0.0f);
    static Text* MakeText(std::string name, Transform* parent, int size, TextAnchor anchor, Color color);

    // The click of a pointer that hits the panel at (x, y) in canvas units from its centre: pages or steps
    // an audio row.
    void ClickAt(Vector2 panel);
    // Where a ray meets the panel's plane, in canvas units from its centre (0.9 m along a ray that misses).
    Vector2 PanelPoint(const Ray& ray) const;

    // Read-only views for hosts and tests.
    PageKind Kind() const;
    static const char* KindName(PageKind k);
    const std::vector<PageKind>& pagesSeen() const { return pagesSeen_; }
    int tipsShown() const { return tipsShown_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void BuildLayout();
    // Returns true when the pointer clicked with the right index trigger this frame.
    bool HandlePointerInput();
    void LookUps();
    void Place();
    void OnNewsUpdated();
    void StepAudioRow(float delta);
    void AppendProgressPage();
    void AppendAudioPage();
    void AppendNewsPage(int b);
    void AppendTipsPage(int k);
    void Seen();
    static void Pulse();

    static inline EngineStatic<Ref<SideDeck>> s_instance;
    bool duplicate_ = false;
    Subscription newsSub_;
    std::vector<PageKind> pagesSeen_;
    int tipsShown_ = 0;
    std::vector<XRHand*> handScratch_;
};

} // namespace jv
