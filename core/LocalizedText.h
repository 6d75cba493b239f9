#pragma once
// Translates the text element on its own object once, when created: texts placed in a scene are written
// in Italian and shown in the current language. Later changes to the text are not translated again.
#include "platform/scene/Engine.h"

namespace jv {

class LocalizedText : public Component {
    JV_COMPONENT(LocalizedText)
public:
    void Awake() override;
    bool wantsFrameCalls() const override { return false; }
};

} // namespace jv
