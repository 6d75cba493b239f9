/*
 * Builds materials and resolves their property values in two steps: those set on the material,
 * then the shader's defaults. Edits made here raise version_, while enabling a keyword twice
 * leaves it alone. The default material is created on first request and kept in an EngineStatic
 * slot.
 */
#include "platform/render/Material.h"

#include <algorithm>

#include "platform/scene/Engine.h"
#include "platform/scene/Statics.h"
#include "platform/text/Log.h"

namespace jv {

namespace {
EngineStatic<Ref<Material>> g_default;

// Runs in the constructor's initialiser list, because the constructor body already reads
// shader_->name().
const Shader* ShaderOrStandard(const Shader* s) {
    if (s) return s;
    Log::Warning("[Render] Material made without a shader, using Standard");
    return Shader::Standard();
}
} // namespace

int Material::ColorId() {
    static const int id = PropertyToID("_Color");
    return id;
}
int Material::MainTexId() {
    static const int id = PropertyToID("_MainTex");
    return id;
}

Material::Material(const Shader* shader) : shader_(ShaderOrStandard(shader)) { SetName(shader_->name()); }

// version_ is not copied: the new material counts its own changes from 1.
Material::Material(const Material& src)
    : Object(),
      ShaderPropertyAccess<Material>(),
      shader_(src.shader_),
      props_(src.props_),
      keywords_(src.keywords_),
      renderQueue_(src.renderQueue_),
      enableInstancing_(src.enableInstancing_) {
    SetName(src.name());
}

Material* Material::Create(const Shader* shader, std::string name) {
    Material* m = Engine::Current().CreateAsset<Material>(shader);
    if (!name.empty()) m->SetName(std::move(name));
    return m;
}

Material* Material::CreateCopy(const Material& src) { return Engine::Current().CreateAsset<Material>(src); }

Material* Material::defaultMaterial() {
    if (!g_default.get()) g_default = Ref<Material>(Create(Shader::Standard(), "Default-Material"));
    return g_default.get().get();
}

void Material::SetShader(const Shader* s) {
    if (!s) return;
    shader_ = s;
    ++version_;
}

// The type is part of the key in both lookups, so callers ask for an id as one particular type.
// Null means neither place has it.
const ShaderPropertyValue* Material::Lookup(int id, ShaderPropertyType type) const {
    if (const ShaderPropertyValue* p = props_.Find(id, type)) return p;
    return shader_->defaults().Find(id, type);
}

void Material::EnableKeyword(std::string_view k) {
    // Keeps the list free of duplicates, which is why DisableKeyword can stop after erasing one
    // match.
    if (IsKeywordEnabled(k)) return;
    keywords_.emplace_back(k);
    ++version_;
}

void Material::DisableKeyword(std::string_view k) {
    auto it = std::find(keywords_.begin(), keywords_.end(), k);
    if (it == keywords_.end()) return;
    keywords_.erase(it);
    ++version_;
}

bool Material::IsKeywordEnabled(std::string_view k) const {
    return std::find(keywords_.begin(), keywords_.end(), k) != keywords_.end();
}

// The name and the instancing flag stay as they are, along with the shader.
void Material::CopyPropertiesFromMaterial(const Material& src) {
    props_ = src.props_;
    keywords_ = src.keywords_;
    renderQueue_ = src.renderQueue_;
    ++version_;
}

} // namespace jv
