#pragma once
// The 32 object layers by name, and masks of layers for queries.
#include <initializer_list>
#include <string>
#include <string_view>

namespace jv {

struct LayerMask {
    static constexpr int kLayerCount = 32;

    int value = 0;
    constexpr LayerMask() = default;
    constexpr LayerMask(int v) : value(v) {}
    constexpr operator int() const { return value; }

    // The layer with this name, or -1. Only slot 0 ("Default") is named until the scene names the others.
    static int NameToLayer(std::string_view name);
    // The layer's name; "" for an unnamed slot or a number outside 0..31.
    static const std::string& LayerToName(int layer);
    // Names a slot (the scene does this when it is built). An empty name frees the slot.
    static void SetLayerName(int layer, std::string name);
    // The mask of the named layers; names no layer carries are skipped.
    static int GetMask(std::initializer_list<std::string_view> names);
    template <class... S>
    static int GetMask(const S&... names) {
        return GetMask({std::string_view(names)...});
    }
};

} // namespace jv
