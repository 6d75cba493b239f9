#pragma once
// Materials (a shader plus its property values, keywords and render queue) and property blocks (per-renderer
// values laid over a material without copying it). `version()` rises with every change.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Shader.h"
#include "platform/render/ShaderProperties.h"
#include "platform/scene/Object.h"

namespace jv {

class Texture;

class Material final : public Object, public ShaderPropertyAccess<Material> {
public:
    // A null shader falls back to "Standard" with a logged warning.
    explicit Material(const Shader* shader);
    // A copy of another material: shader, values, keywords, queue and name.
    explicit Material(const Material& src);

    // Engine-owned materials (free them with Object::Destroy).
    static Material* Create(const Shader* shader, std::string name = "");
    static Material* CreateCopy(const Material& src);
    // A shared default lit white material, made once per engine.
    static Material* defaultMaterial();

    const Shader* shader() const { return shader_; }
    // Keeps the values already set; a null shader is ignored.
    void SetShader(const Shader* s);

    // True when the shader declares the property.
    bool HasProperty(std::string_view name) const { return shader_->HasProperty(PropertyToID(name)); }
    bool HasProperty(int id) const { return shader_->HasProperty(id); }

    Color color() const { return GetColor(ColorId()); }
    void SetColor(Color c) { ShaderPropertyAccess::SetColor(ColorId(), c); }
    using ShaderPropertyAccess::SetColor;
    Texture* mainTexture() const { return GetTexture(MainTexId()); }
    void SetMainTexture(Texture* t) { SetTexture(MainTexId(), t); }
    Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
    void SetMainTextureScale(Vector2 s) { SetTextureScale("_MainTex", s); }
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(Vector2 o) { SetTextureOffset("_MainTex", o); }

    void EnableKeyword(std::string_view k);
    void DisableKeyword(std::string_view k);
    bool IsKeywordEnabled(std::string_view k) const;
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }

    // The shader's queue unless one was set; -1 goes back to the shader's.
    int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue(); }
    void SetRenderQueue(int q) { renderQueue_ = q < 0 ? -1 : q; ++version_; }
    bool enableInstancing() const { return enableInstancing_; }
    void SetEnableInstancing(bool on) { enableInstancing_ = on; ++version_; }

    // Values, keywords and queue of another material (the shader stays).
    void CopyPropertiesFromMaterial(const Material& src);

    // For drivers: the values set on this material (defaults come from shader()->defaults()).
    const ShaderProperties& properties() const { return props_; }
    uint64_t version() const { return version_; }

    static int ColorId();
    static int MainTexId();

private:
    friend class ShaderPropertyAccess<Material>;
    const ShaderPropertyValue* Lookup(int id, ShaderPropertyType type) const;
    void Touch() { ++version_; }

    const Shader* shader_;
    ShaderProperties props_;
    std::vector<std::string> keywords_;
    int renderQueue_ = -1;
    bool enableInstancing_ = false;
    uint64_t version_ = 1;
};

// Plain values, copied wherever they are handed over (a renderer keeps its own copy).
class MaterialPropertyBlock : public ShaderPropertyAccess<MaterialPropertyBlock> {
public:
    void Clear() { props_.Clear(); ++version_; }
    bool isEmpty() const { return props_.empty(); }
    bool HasFloat(std::string_view n) const { return Has(n, ShaderPropertyType::Float); }
    bool HasColor(std::string_view n) const { return Has(n, ShaderPropertyType::Color); }
    bool HasVector(std::string_view n) const { return Has(n, ShaderPropertyType::Vector); }
    bool HasTexture(std::string_view n) const { return Has(n, ShaderPropertyType::Texture); }
    const ShaderProperties& properties() const { return props_; }
    uint64_t version() const { return version_; }

private:
    friend class ShaderPropertyAccess<MaterialPropertyBlock>;
    const ShaderPropertyValue* Lookup(int id, ShaderPropertyType type) const { return props_.Find(id, type); }
    bool Has(std::string_view n, ShaderPropertyType t) const { return props_.Find(PropertyToID(n), t) != nullptr; }
    void Touch() { ++version_; }

    ShaderProperties props_;
    uint64_t version_ = 1;
};

} // namespace jv
