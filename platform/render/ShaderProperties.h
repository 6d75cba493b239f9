#pragma once
// Named shader inputs (floats, colours, vectors, textures) as materials and property blocks hold them.
// Names are interned once into small integer ids, so per-frame lookups compare ints.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector4.h"
#include "platform/scene/Object.h"

namespace jv {

class Texture;

enum class ShaderPropertyType { Float, Color, Vector, Texture };

// Process-wide name <-> id table. Ids never change once given out.
class ShaderPropertyIds {
public:
    static int Get(std::string_view name);
    static const std::string& Name(int id);
};

struct ShaderPropertyValue {
    int id = -1;
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 value;         // float in x; colour as r, g, b, a; vector as is
    Ref<Texture> texture;  // for textures
};

// A small flat list; materials carry a handful of properties, so a linear scan beats a map.
class ShaderProperties {
public:
    const ShaderPropertyValue* Find(int id) const;
    const ShaderPropertyValue* Find(int id, ShaderPropertyType type) const;
    void Set(int id, ShaderPropertyType type, Vector4 value);
    void SetTexture(int id, Texture* texture);
    void Clear() { values_.clear(); }
    bool empty() const { return values_.empty(); }
    const std::vector<ShaderPropertyValue>& values() const { return values_; }

private:
    ShaderPropertyValue& Slot(int id, ShaderPropertyType type);
    std::vector<ShaderPropertyValue> values_;
};

// The name- and id-based setters and getters shared by materials and property blocks. Derived supplies
// `Lookup(id, type)` (where a value is found, including any defaults), `props_` and `Touch()`.
template <class Derived>
class ShaderPropertyAccess {
public:
    static int PropertyToID(std::string_view name) { return ShaderPropertyIds::Get(name); }

    void SetFloat(int id, float v) { Put(id, ShaderPropertyType::Float, {v, 0.0f, 0.0f, 0.0f}); }
    void SetInt(int id, int v) { SetFloat(id, static_cast<float>(v)); }
    void SetColor(int id, Color c) { Put(id, ShaderPropertyType::Color, c.ToVector4()); }
    void SetVector(int id, Vector4 v) { Put(id, ShaderPropertyType::Vector, v); }
    void SetTexture(int id, Texture* t) {
        self().props_.SetTexture(id, t);
        self().Touch();
    }
    void SetFloat(std::string_view n, float v) { SetFloat(PropertyToID(n), v); }
    void SetInt(std::string_view n, int v) { SetInt(PropertyToID(n), v); }
    void SetColor(std::string_view n, Color c) { SetColor(PropertyToID(n), c); }
    void SetVector(std::string_view n, Vector4 v) { SetVector(PropertyToID(n), v); }
    void SetTexture(std::string_view n, Texture* t) { SetTexture(PropertyToID(n), t); }

    float GetFloat(int id) const { return Value(id, ShaderPropertyType::Float).x; }
    int GetInt(int id) const { return static_cast<int>(GetFloat(id)); }
    Color GetColor(int id) const {
        Vector4 v = Value(id, ShaderPropertyType::Color);
        return {v.x, v.y, v.z, v.w};
    }
    Vector4 GetVector(int id) const { return Value(id, ShaderPropertyType::Vector); }
    Texture* GetTexture(int id) const {
        const ShaderPropertyValue* p = self().Lookup(id, ShaderPropertyType::Texture);
        return p ? p->texture.get() : nullptr;
    }
    float GetFloat(std::string_view n) const { return GetFloat(PropertyToID(n)); }
    int GetInt(std::string_view n) const { return GetInt(PropertyToID(n)); }
    Color GetColor(std::string_view n) const { return GetColor(PropertyToID(n)); }
    Vector4 GetVector(std::string_view n) const { return GetVector(PropertyToID(n)); }
    Texture* GetTexture(std::string_view n) const { return GetTexture(PropertyToID(n)); }

    // Texture placement is kept as the vector property "<name>_ST" (scale in x, y; offset in z, w).
    void SetTextureScale(std::string_view n, Vector2 s) {
        Vector4 st = TextureST(n);
        SetVector(StId(n), {s.x, s.y, st.z, st.w});
    }
    void SetTextureOffset(std::string_view n, Vector2 o) {
        Vector4 st = TextureST(n);
        SetVector(StId(n), {st.x, st.y, o.x, o.y});
    }
    Vector2 GetTextureScale(std::string_view n) const {
        Vector4 st = TextureST(n);
        return {st.x, st.y};
    }
    Vector2 GetTextureOffset(std::string_view n) const {
        Vector4 st = TextureST(n);
        return {st.z, st.w};
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
    Derived& self() { return static_cast<Derived&>(*this); }
    void Put(int id, ShaderPropertyType type, Vector4 v) {
        self().props_.Set(id, type, v);
        self().Touch();
    }
    Vector4 Value(int id, ShaderPropertyType type) const {
        const ShaderPropertyValue* p = self().Lookup(id, type);
        return p ? p->value : Vector4::zero();
    }
    static int StId(std::string_view n) { return PropertyToID(std::string(n) + "_ST"); }
    Vector4 TextureST(std::string_view n) const {
        const ShaderPropertyValue* p = self().Lookup(StId(n), ShaderPropertyType::Vector);
        return p ? p->value : Vector4{1.0f, 1.0f, 0.0f, 0.0f};
    }
};

} // namespace jv
