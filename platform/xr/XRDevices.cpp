/*
 * Builds the device list from the current headset frame: the head is listed in every call, a
 * controller only while it is connected. The two connection events are function-local statics,
 * created on first use and shared by everyone who asks for them.
 */
#include "platform/xr/XRDevices.h"

#include "platform/xr/XRInternal.h"

namespace jv {

namespace xr_detail {

XRDevice DeviceFor(int side) {
    return XRDevice{side == 0 ? XRDevice::Role::LeftController : XRDevice::Role::RightController,
                    side == 0 ? "Left Touch Controller" : "Right Touch Controller", true};
}

Event<const XRDevice&>& ConnectedEvent() {
    static Event<const XRDevice&> e;
    return e;
}
Event<const XRDevice&>& DisconnectedEvent() {
    static Event<const XRDevice&> e;
    return e;
}

} // namespace xr_detail

using namespace xr_detail;

void XRDevices::GetDevices(std::vector<XRDevice>& out) {
    out.clear();
    out.push_back(XRDevice{XRDevice::Role::Head, "Head", true});
    for (int i = 0; i < 2; ++i)
        if (S().current.controllers[i].connected) out.push_back(DeviceFor(i));
}
// Only the role of the passed device is read, so an XRDevice kept from an earlier frame is still
// answered from the controller's present connection. A true result means the trigger could be
// read, and pressed then says whether it is held.
bool XRDevices::TryGetTriggerButton(const XRDevice& d, bool& pressed) {
    pressed = false;
    if (d.role == XRDevice::Role::Head) return false;
    const int i = d.role == XRDevice::Role::LeftController ? 0 : 1;
    const auto& c = S().current.controllers[i];
    if (!c.connected || !S().headset().triggerReadable(static_cast<Handedness>(i))) return false;
    pressed = (c.held & Bit(ControllerButton::IndexTrigger)) != 0;
    return true;
}
Event<const XRDevice&>& XRDevices::deviceConnected() {
    S(); // listeners need the headset sampled from now on
    return ConnectedEvent();
}
Event<const XRDevice&>& XRDevices::deviceDisconnected() {
    S();
    return DisconnectedEvent();
}

} // namespace jv
