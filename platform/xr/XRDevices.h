#pragma once
// The tracked devices (head, controllers) as a list, for code that lists them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/Event.h"

namespace jv {

// Generic view of the tracked devices (head, controllers) for code that lists them.
struct XRDevice {
    enum class Role : uint8_t { Head, LeftController, RightController };
    Role role = Role::Head;
    std::string name;
    bool valid = false;
};

class XRDevices {
public:
    static void GetDevices(std::vector<XRDevice>& out);
    // Reads the device's trigger as a button; false when the device has no trigger or is gone.
    static bool TryGetTriggerButton(const XRDevice& d, bool& pressed);
    static Event<const XRDevice&>& deviceConnected();
    static Event<const XRDevice&>& deviceDisconnected();
};

} // namespace jv
