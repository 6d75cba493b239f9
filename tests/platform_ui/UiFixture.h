#pragma once
// A world-space panel of 1920 x 1080 units at 0.00088 m per unit, and helpers to hang elements on it.
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

namespace jv::test {

class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* go = GameObject::Create("Panel");
        canvas = go->AddComponent<Canvas>();
        canvas->SetRenderMode(RenderMode::WorldSpace);
        canvas->SetSize({1920.0f, 1080.0f});
        go->transform()->SetLocalScale(Vector3::one() * 0.00088f);
        panel = canvas->rectTransform();
    }

    // A child of `parent` (the panel by default) anchored to the normalised rectangle with insets.
    RectTransform* Child(const char* name, Vector2 min, Vector2 max, RectTransform* parent = nullptr,
                         Vector2 offMin = Vector2::zero(), Vector2 offMax = Vector2::zero()) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent((parent ? parent : panel)->transform(), false);
        RectTransform* rt = RectTransform::Of(go);
        rt->Stretch(min, max, offMin, offMax);
        return rt;
    }

    Text* MakeText(Vector2 min, Vector2 max, const std::string& s, int size) {
        Text* t = Child("Text", min, max)->gameObject()->AddComponent<Text>();
        t->SetFont(Font::Builtin("LegacyRuntime.ttf"));
        t->SetFontSize(size);
        t->SetText(s);
        return t;
    }

    Canvas* canvas = nullptr;
    RectTransform* panel = nullptr;
};

// Line height of Liberation Sans, the built-in font, per unit of font size.
constexpr float kLineEm = (1854.0f + 434.0f + 67.0f) / 2048.0f;

} // namespace jv::test
