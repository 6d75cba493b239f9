/*
 * Interns property names as integer ids and stores property values in a flat list keyed by id and
 * type. The setters go through Slot, which finds the matching entry or appends one, so setting a
 * value twice overwrites it.
 */
#include "platform/render/ShaderProperties.h"

#include <memory>
#include <unordered_map>

#include "platform/render/Texture.h"

namespace jv {

namespace {
struct IdTable {
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};
IdTable& Ids() {
    static IdTable t;
    return t;
}
} // namespace

int ShaderPropertyIds::Get(std::string_view name) {
    IdTable& t = Ids();
    auto it = t.ids.find(std::string(name));
    if (it != t.ids.end()) return it->second;
    // The id is the name's position in names: the first name gets 0, the next 1. Names are not
    // removed, which keeps ids stable.
    int id = static_cast<int>(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(std::string(name), id);
    return id;
}

const std::string& ShaderPropertyIds::Name(int id) {
    static const std::string empty;
    IdTable& t = Ids();
    return (id >= 0 && id < static_cast<int>(t.names.size())) ? t.names[id] : empty;
}

const ShaderPropertyValue* ShaderProperties::Find(int id) const {
    for (const auto& v : values_)
        if (v.id == id) return &v;
    return nullptr;
}

const ShaderPropertyValue* ShaderProperties::Find(int id, ShaderPropertyType type) const {
    for (const auto& v : values_)
        if (v.id == id && v.type == type) return &v;
    return nullptr;
}

// One id can hold separate entries for different types. The returned reference lasts only until
// the next append, which may move the list.
ShaderPropertyValue& ShaderProperties::Slot(int id, ShaderPropertyType type) {
    for (auto& v : values_)
        if (v.id == id && v.type == type) return v;
    values_.push_back({id, type, Vector4::zero(), {}});
    return values_.back();
}

void ShaderProperties::Set(int id, ShaderPropertyType type, Vector4 value) { Slot(id, type).value = value; }

void ShaderProperties::SetTexture(int id, Texture* texture) {
    Slot(id, ShaderPropertyType::Texture).texture = Ref<Texture>(texture);
}

} // namespace jv
