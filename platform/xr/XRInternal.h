#pragma once
// What the XR classes' sources share and no one else sees: Layers.txt keeps this header private to
// platform/xr.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/xr/XRDevices.h"
#include "platform/xr/XRSystem.h"

namespace jv::xr_detail {

// The current engine's XR system, made on first use.
inline XRSystem& S() { return Engine::Current().Service<XRSystem>(); }

constexpr uint32_t Bit(ControllerButton b) { return 1u << static_cast<uint32_t>(b); }
inline constexpr size_t kVibrationLogSize = 256;

// The touch controller of a side (0 left, 1 right) as a device.
XRDevice DeviceFor(int side);
Event<const XRDevice&>& ConnectedEvent();
Event<const XRDevice&>& DisconnectedEvent();

template <class T>
void Unlist(std::vector<Ref<T>>& v, T* t) {
    std::erase_if(v, [t](const Ref<T>& r) { return !r || r.get() == t; });
}

} // namespace jv::xr_detail
