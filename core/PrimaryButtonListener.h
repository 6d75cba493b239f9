#pragma once
// Watches the trigger button of every connected XR input device and publishes the combined pressed state
// whenever it changes, from one second after creation on.
#include <memory>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"
#include "platform/xr/XR.h"

namespace jv {

// Raised with the new pressed state. The scene binds its listeners to it; a binding lasts as long as
// the event.
class PrimaryButtonEvent final : public Event<bool> {
public:
    void Bind(Handler h) { bindings_.push_back(Subscribe(std::move(h))); }

private:
    std::vector<Subscription> bindings_;
};

class PrimaryButtonListener final : public Component {
    JV_COMPONENT(PrimaryButtonListener)
public:
    std::shared_ptr<PrimaryButtonEvent> primaryButtonPress; // made at creation when the scene gave none
    bool lastButtonState = false;
    std::vector<XRDevice> devicesWithPrimaryButton;

    bool canChange() const { return m_canChange; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    Routine AllowChangesAfterOneSecond();
    void DeviceConnected(const XRDevice& d);
    void DeviceDisconnected(const XRDevice& d);

    bool m_canChange = false;
    std::vector<XRDevice> listed_; // scratch for the devices listed at enable
    Subscription onConnect_, onDisconnect_;
};

} // namespace jv
