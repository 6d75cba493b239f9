#pragma once
// The listening point, put on the camera object by the rig. The first enabled listener hears everything;
// with none the audio system listens at the world origin facing forward.
#include "platform/scene/Engine.h"

namespace jv {

class AudioListener final : public Component {
    JV_COMPONENT(AudioListener)
public:
    // Master volume of everything heard (0..1), and the global pause: while paused only sources that ignore
    // the listener pause keep sounding. Both return to 1 and false with every new engine.
    static float volume();
    static void SetVolume(float v);
    static bool pause();
    static void SetPause(bool p);

    void OnEnable() override;
    void OnDisable() override;
    bool wantsFrameCalls() const override { return false; }
};

} // namespace jv
