#pragma once
// Shaders are descriptions found by name: what a driver needs to pick a program (how the surface is lit and
// blended), the properties a material of it offers with their defaults, and its default render queue.
// The built-in set is "Standard" (lit), "Unlit/Color", "Sprites/Default" (unlit, textured, alpha-blended)
// and "Hidden/Internal-Colored"; the game registers its own named shaders on top.
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/ShaderProperties.h"

namespace jv {

// How a driver draws a surface of this shader.
enum class ShaderLighting { Lit, Unlit };
enum class ShaderBlend { Opaque, Alpha };

namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
} // namespace RenderQueue

struct ShaderPropertyDecl {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 defaultValue;  // texture properties default to no texture
};

struct ShaderDesc {
    std::string name;
    ShaderLighting lighting = ShaderLighting::Lit;
    ShaderBlend blend = ShaderBlend::Opaque;
    int renderQueue = RenderQueue::Geometry;
    std::vector<ShaderPropertyDecl> properties;
    std::vector<std::string> keywords;  // keywords the shader knows (informational)
    std::string tintProperty = "_Color"; // the colour property a driver tints the surface with
};

class Shader {
public:
    // The shader with this name, or null when none is registered (callers with their own fallback chain
    // test for null).
    static const Shader* Find(std::string_view name);
    // The named shader, or "Standard" with a logged warning when the name is unknown.
    static const Shader* FindOrDefault(std::string_view name);
    static const Shader* Standard();
    // Registers (or replaces the description of) a game shader. The pointer stays valid for the process.
    static const Shader* Register(ShaderDesc desc);
    static int PropertyToID(std::string_view name) { return ShaderPropertyIds::Get(name); }

    const std::string& name() const { return desc_.name; }
    ShaderLighting lighting() const { return desc_.lighting; }
    ShaderBlend blend() const { return desc_.blend; }
    int renderQueue() const { return desc_.renderQueue; }
    const ShaderDesc& desc() const { return desc_; }
    bool HasProperty(int id) const;
    // Property id of the tint colour (tintProperty).
    int tintId() const { return tintId_; }
    // Default values of the declared properties.
    const ShaderProperties& defaults() const { return defaults_; }

    explicit Shader(ShaderDesc desc);

private:
    void Rebuild();
    ShaderDesc desc_;
    ShaderProperties defaults_;
    std::vector<int> ids_;
    int tintId_ = -1;
};

} // namespace jv
