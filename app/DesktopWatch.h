#pragma once
// The desktop game has no tracked controllers: the left controller's anchor is held at the lower left of the
// view, so the watch on it faces the camera a fifth of the view high, and stays shown.
#include "platform/scene/Engine.h"

namespace jv::app {

class DesktopWatchHolder final : public Component {
    JV_COMPONENT(DesktopWatchHolder)
public:
    // Runs in the default late step, before the watch's mount places the watch.
    void LateUpdate() override;

private:
    Ref<Transform> anchor_;
};

} // namespace jv::app
