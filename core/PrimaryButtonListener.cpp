/*
 * Combines the trigger state of the tracked devices once per frame and raises the event when the
 * combined value changes. Enabling fills the device list from a query, then keeps it current
 * through connect and disconnect subscriptions. Disabling drops both, so the next enable starts
 * from a fresh list.
 */
#include "core/PrimaryButtonListener.h"

namespace jv {

JV_REGISTER_COMPONENT(PrimaryButtonListener);

void PrimaryButtonListener::Awake() {
    if (!primaryButtonPress) primaryButtonPress = std::make_shared<PrimaryButtonEvent>();
    devicesWithPrimaryButton.clear();
    devicesWithPrimaryButton.reserve(4);
    StartRoutine(AllowChangesAfterOneSecond());
}

Routine PrimaryButtonListener::AllowChangesAfterOneSecond() {
    co_await WaitForSeconds(1.0f);
    m_canChange = true;
}

void PrimaryButtonListener::OnEnable() {
    XRDevices::GetDevices(listed_);
    for (const XRDevice& d : listed_) DeviceConnected(d);
    onConnect_ = XRDevices::deviceConnected().Subscribe([this](const XRDevice& d) { DeviceConnected(d); });
    onDisconnect_ = XRDevices::deviceDisconnected().Subscribe([this](const XRDevice& d) { DeviceDisconnected(d); });
}

void PrimaryButtonListener::OnDisable() {
    onConnect_.Reset();
    onDisconnect_.Reset();
    devicesWithPrimaryButton.clear();
}

void PrimaryButtonListener::DeviceConnected(const XRDevice& d) {
    bool pressed = false;
    // The call serves as a capability test: a device that can't report a trigger is not tracked,
    // and the value read is ignored.
    if (XRDevices::TryGetTriggerButton(d, pressed)) devicesWithPrimaryButton.push_back(d);
}

void PrimaryButtonListener::DeviceDisconnected(const XRDevice& d) {
    for (auto it = devicesWithPrimaryButton.begin(); it != devicesWithPrimaryButton.end(); ++it)
        if (it->role == d.role) {
            devicesWithPrimaryButton.erase(it);
            return;
        }
}

void PrimaryButtonListener::Update() {
    bool pressed = false;
    for (const XRDevice& d : devicesWithPrimaryButton) {
        bool down = false;
        if (XRDevices::TryGetTriggerButton(d, down) && down) pressed = true;
    }
    // While the gate is closed lastButtonState stays untouched, so a trigger held through the
    // first second is published once the gate opens.
    if (!m_canChange || pressed == lastButtonState) return;
    lastButtonState = pressed;
    if (primaryButtonPress) primaryButtonPress->Invoke(pressed);
}

} // namespace jv
