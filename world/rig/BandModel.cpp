/*
 * Builds a small wrist band out of a squeezed cylinder, a box and a world-space canvas, and later
 * finds the canvas's texts again. The builder hands back only the root object, so the names in
 * BandModelNames are the link between the two halves: texts are created under them and looked up
 * by them. The hour, minute, date, steps and pulse labels are left without text for a caller to
 * fill, while the colon and the heart are written once here.
 */
#include "world/rig/BandModel.h"

#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace jv {
namespace {

constexpr float kWristRadius = 0.03f;
constexpr float kStrapWidth = 0.022f;
constexpr Vector3 kCaseSize{0.04f, 0.011f, 0.046f};
// The face: 180 x 210 canvas units of 0.2 mm, 0.5 mm above the case.
constexpr float kUnit = 0.0002f;
// At kUnit this comes to 0.036 by 0.042 m, which leaves a 2 mm rim of the 0.04 by 0.046 m case
// showing on every side.
constexpr Vector2 kFaceUnits{180.0f, 210.0f};

// The pose and scale are local to the parent, and the layer is copied from the parent at this
// moment, so a later layer change there has to be passed down separately.
GameObject* Part(const char* name, Transform* parent, PrimitiveType type, Vector3 position, Quaternion rotation,
                 Vector3 scale, Material* m) {
    GameObject* go = Primitives::Create(type, false);
    go->SetName(name);
    go->SetLayer(parent->gameObject()->layer());
    go->transform()->SetParent(parent, false);
    go->transform()->SetLocalPositionAndRotation(position, rotation);
    go->transform()->SetLocalScale(scale);
    go->GetComponent<MeshRenderer>()->SetSharedMaterial(m);
    return go;
}

Material* Paint(const char* name, Color c, float gloss) {
    Material* m = Material::Create(Shader::Standard(), name);
    m->SetColor(c);
    m->SetFloat("_Glossiness", gloss);
    return m;
}

// One element of the face in normalised face coordinates (x right, y up).
GameObject* Element(const char* name, Transform* face, Vector2 min, Vector2 max) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(face->gameObject()->layer());
    go->transform()->SetParent(face, false);
    RectTransform::Of(go)->Stretch(min, max);
    return go;
}

// Overflow is allowed both ways, so a string larger than its box is neither wrapped nor cut. The
// hour's box, for example, is 75.6 by 71.4 units for text of size 64.
Text* Label(const char* name, Transform* face, Vector2 min, Vector2 max, int size, TextAnchor anchor, Color c) {
    Text* t = Element(name, face, min, max)->AddComponent<Text>();
    t->SetFont(Font::Builtin("LegacyRuntime.ttf"));
    t->SetFontStyle(FontStyle::Bold);
    t->SetFontSize(size);
    t->SetAlignment(anchor);
    t->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    t->SetVerticalOverflow(VerticalWrapMode::Overflow);
    t->SetColor(c);
    t->SetRaycastTarget(false);
    return t;
}

} // namespace

GameObject* BuildBandModel(const char* name, Transform* parent, Vector3 localPosition) {
    using N = BandModelNames;
    GameObject* band = GameObject::Create(name);
    if (parent) {
        band->SetLayer(parent->gameObject()->layer());
        band->transform()->SetParent(parent, false);
    }
    band->transform()->SetLocalPosition(localPosition);
    Transform* t = band->transform();

    // The strap: a cylinder 2 high and 1 across, laid along x and squeezed to the wrist's oval.
    Part(N::Strap, t, PrimitiveType::Cylinder, Vector3::zero(), Quaternion::Euler(0.0f, 0.0f, 90.0f),
         {2.0f * kWristRadius * 0.85f, kStrapWidth * 0.5f, 2.0f * kWristRadius}, Paint("M_BandStrap", {0.2f, 0.22f, 0.26f, 1.0f}, 0.2f));
    // The strap's top is at 0.03 * 0.85 = 0.0255 m, and half the case's height puts its centre at
    // 0.031 m, so the case rests on the strap. The face height below builds on the same value.
    const float caseY = kWristRadius * 0.85f + kCaseSize.y * 0.5f;
    Part(N::Case, t, PrimitiveType::Cube, {0.0f, caseY, 0.0f}, Quaternion::identity(), kCaseSize,
         Paint("M_BandCase", {0.16f, 0.17f, 0.19f, 1.0f}, 0.6f));

    // The face looks up: the canvas's front (-z) turned to +y, its top to +z.
    GameObject* face = GameObject::Create(N::Face);
    face->SetLayer(band->layer());
    face->transform()->SetParent(t, false);
    face->transform()->SetLocalPositionAndRotation({0.0f, caseY + kCaseSize.y * 0.5f + 0.0005f, 0.0f},
                                                   Quaternion::Euler(90.0f, 0.0f, 0.0f));
    face->transform()->SetLocalScale({kUnit, kUnit, kUnit});
    auto* canvas = face->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->SetSize(kFaceUnits);
    Transform* f = face->transform();
    // Created before the labels so that, as the first sibling on the canvas, it is drawn behind
    // them.
    Element("Screen", f, {0.0f, 0.0f}, {1.0f, 1.0f})->AddComponent<Image>()->SetColor({0.01f, 0.02f, 0.03f, 1.0f});

    const Color white{0.95f, 0.97f, 1.0f, 1.0f}, grey{0.62f, 0.7f, 0.78f, 1.0f};
    const Color cyan{0.3f, 0.85f, 1.0f, 1.0f}, red{1.0f, 0.32f, 0.36f, 1.0f};
    // Hour is aligned right and Minute left, so both pairs of digits stay against the colon
    // whatever their width.
    Label(N::Hour, f, {0.04f, 0.6f}, {0.46f, 0.94f}, 64, TextAnchor::MiddleRight, white);
    Label(":", f, {0.46f, 0.6f}, {0.54f, 0.94f}, 64, TextAnchor::MiddleCenter, white)->SetText(":");
    Label(N::Minute, f, {0.54f, 0.6f}, {0.96f, 0.94f}, 64, TextAnchor::MiddleLeft, white);
    Label(N::Date, f, {0.04f, 0.44f}, {0.96f, 0.6f}, 26, TextAnchor::MiddleCenter, grey);
    Label(N::Steps, f, {0.04f, 0.23f}, {0.96f, 0.43f}, 36, TextAnchor::MiddleCenter, cyan);
    Label("Heart", f, {0.1f, 0.04f}, {0.36f, 0.23f}, 30, TextAnchor::MiddleCenter, red)->SetText("\xE2\x99\xA5");
    Label(N::Pulse, f, {0.36f, 0.04f}, {0.86f, 0.23f}, 36, TextAnchor::MiddleCenter, red);
    return band;
}

// Only direct children are searched, band to face and face to text, so putting another object
// between them would hide the texts. A null band or a missing face gives a BandFace with every
// pointer null; one missing text leaves the others filled and complete() false.
BandFace FindBandFace(GameObject* band) {
    using N = BandModelNames;
    BandFace face;
    if (!band) return face;
    Transform* f = band->transform()->Find(N::Face);
    if (!f) return face;
    auto text = [f](const char* name) -> Text* {
        Transform* t = f->Find(name);
        return t ? t->gameObject()->GetComponent<Text>() : nullptr;
    };
    face.minute = text(N::Minute);
    face.hour = text(N::Hour);
    face.date = text(N::Date);
    face.steps = text(N::Steps);
    face.pulse = text(N::Pulse);
    return face;
}

} // namespace jv
