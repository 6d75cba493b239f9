/*
 * Maps layer names to slot numbers and bit masks through one table of 32 names held in an
 * EngineStatic. Name lookups scan from slot 0 upward, so a name given to two slots resolves to the
 * lower one, and masks are built from those lookups.
 */
#include "platform/physics/LayerMask.h"

#include <array>

#include "platform/scene/Statics.h"

namespace jv {

namespace {
using Names = std::array<std::string, LayerMask::kLayerCount>;

Names InitialNames() {
    Names n;
    n[0] = "Default";
    return n;
}

Names& LayerNames() {
    static EngineStatic<Names> names(InitialNames());
    return names.get();
}
} // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so an empty name would otherwise match the first free
    // slot.
    if (name.empty()) return -1;
    const Names& n = LayerNames();
    for (int i = 0; i < kLayerCount; ++i)
        if (n[i] == name) return i;
    return -1;
}

const std::string& LayerMask::LayerToName(int layer) {
    static const std::string empty;
    if (layer < 0 || layer >= kLayerCount) return empty;
    return LayerNames()[layer];
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) return;
    LayerNames()[layer] = std::move(name);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (std::string_view s : names) {
        int l = NameToLayer(s);
        // The shift is unsigned so that slot 31 can be reached.
        if (l >= 0) mask |= static_cast<int>(1u << l);
    }
    return mask;
}

} // namespace jv
