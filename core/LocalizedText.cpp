#include "core/LocalizedText.h"

#include "core/Loc.h"
#include "platform/ui/Text.h"

namespace jv {

JV_REGISTER_COMPONENT(LocalizedText);

void LocalizedText::Awake() {
    // The UI text is the only placed text element this engine has.
    if (auto* text = GetComponent<Text>()) text->SetText(Loc::T(text->text()));
}

} // namespace jv
