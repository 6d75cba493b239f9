#pragma once
// A small scene menu with five fixed workout lengths that starts the workout directly.
#include "platform/scene/Engine.h"

namespace jv {

class QuestStartMenu final : public Component {
    JV_COMPONENT(QuestStartMenu)
public:
    Ref<GameObject> menuPanel;
    bool deactivateOnStart = true;

    void Select5Min() { SelectDuration(5); }
    void Select15Min() { SelectDuration(15); }
    void Select30Min() { SelectDuration(30); }
    void Select45Min() { SelectDuration(45); }
    void Select60Min() { SelectDuration(60); }
    void SelectDuration(int minutes);

    void Start() override;
};

} // namespace jv
