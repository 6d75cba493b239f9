/*
 * Builds shader descriptions and keeps them in one process-wide registry, searched by name from
 * front to back. The registry starts with the built-in set, and Register either appends a shader
 * or replaces the description of one with the same name. Each Shader derives its property ids,
 * default values and tint id from its description in Rebuild, so the two must change together.
 */
#include "platform/render/Shader.h"

#include <memory>

#include "platform/text/Log.h"

namespace jv {

namespace {

ShaderPropertyDecl ColorProp(std::string name, Color c) {
    return {std::move(name), ShaderPropertyType::Color, c.ToVector4()};
}
ShaderPropertyDecl FloatProp(std::string name, float v) {
    return {std::move(name), ShaderPropertyType::Float, {v, 0.0f, 0.0f, 0.0f}};
}
ShaderPropertyDecl TextureProp(std::string name) { return {std::move(name), ShaderPropertyType::Texture, {}}; }

std::vector<std::unique_ptr<Shader>> BuiltIns() {
    std::vector<std::unique_ptr<Shader>> s;
    s.push_back(std::make_unique<Shader>(ShaderDesc{
        "Standard", ShaderLighting::Lit, ShaderBlend::Opaque, RenderQueue::Geometry,
        {ColorProp("_Color", Color::white()), TextureProp("_MainTex"), FloatProp("_Glossiness", 0.5f),
         FloatProp("_Metallic", 0.0f), ColorProp("_EmissionColor", Color::black()), TextureProp("_BumpMap"),
         FloatProp("_BumpScale", 1.0f), TextureProp("_EmissionMap"), FloatProp("_Cutoff", 0.5f),
         FloatProp("_Mode", 0.0f)},
        {"_EMISSION", "_NORMALMAP", "_ALPHABLEND_ON"}}));
    s.push_back(std::make_unique<Shader>(ShaderDesc{
        "Unlit/Color", ShaderLighting::Unlit, ShaderBlend::Opaque, RenderQueue::Geometry,
        {ColorProp("_Color", Color::white())}, {}}));
    s.push_back(std::make_unique<Shader>(ShaderDesc{
        "Sprites/Default", ShaderLighting::Unlit, ShaderBlend::Alpha, RenderQueue::Transparent,
        {ColorProp("_Color", Color::white()), TextureProp("_MainTex")}, {}}));
    s.push_back(std::make_unique<Shader>(ShaderDesc{
        "Hidden/Internal-Colored", ShaderLighting::Unlit, ShaderBlend::Alpha, RenderQueue::Transparent,
        {ColorProp("_Color", Color::white()), FloatProp("_ZWrite", 0.0f), FloatProp("_Cull", 0.0f)}, {}}));
    return s;
}

// Process-wide: shader descriptions are code, not per-engine state, and game shaders register from
// static initialisers.
std::vector<std::unique_ptr<Shader>>& Registry() {
    // Filled on the first call, so a static initialiser that registers a shader finds the
    // built-ins in place whatever the initialisation order.
    static std::vector<std::unique_ptr<Shader>> r = BuiltIns();
    return r;
}

} // namespace

Shader::Shader(ShaderDesc desc) : desc_(std::move(desc)) { Rebuild(); }

void Shader::Rebuild() {
    defaults_.Clear();
    ids_.clear();
    for (const auto& p : desc_.properties) {
        int id = ShaderPropertyIds::Get(p.name);
        ids_.push_back(id);
        // Texture properties get no default entry, but their id is already in ids_, so HasProperty
        // still reports them.
        if (p.type != ShaderPropertyType::Texture) defaults_.Set(id, p.type, p.defaultValue);
    }
    tintId_ = ShaderPropertyIds::Get(desc_.tintProperty);
}

bool Shader::HasProperty(int id) const {
    for (int i : ids_)
        if (i == id) return true;
    return false;
}

const Shader* Shader::Find(std::string_view name) {
    for (const auto& s : Registry())
        if (s->name() == name) return s.get();
    return nullptr;
}

// Not null: the built-in set contains this name, and Register can replace its description but
// removes nothing.
const Shader* Shader::Standard() { return Find("Standard"); }

const Shader* Shader::FindOrDefault(std::string_view name) {
    if (const Shader* s = Find(name)) return s;
    Log::Warning("[Render] Shader '" + std::string(name) + "' not found, using Standard");
    return Standard();
}

const Shader* Shader::Register(ShaderDesc desc) {
    for (auto& s : Registry()) {
        if (s->name() == desc.name) {
            // Keep the address: materials made earlier point at it.
            s->desc_ = std::move(desc);
            // Without this, the defaults, property ids and tint id would still describe the
            // replaced shader.
            s->Rebuild();
            return s.get();
        }
    }
    // The vector owns pointers, so growing it moves those and leaves the Shader objects where they
    // are.
    Registry().push_back(std::make_unique<Shader>(std::move(desc)));
    return Registry().back().get();
}

} // namespace jv
