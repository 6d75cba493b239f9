#pragma once
// The components the scene files and the city's build steps create by type name.
#include <memory>
#include <string_view>

#include "platform/scene/Component.h"

namespace jv {

// Components created by type name. Register with JV_REGISTER_COMPONENT(Type) in the component's .cpp file.
class ComponentRegistry {
public:
    using Factory = std::unique_ptr<Component> (*)();
    static bool Register(std::string_view typeName, Factory f);
    static std::unique_ptr<Component> Create(std::string_view typeName);
    static bool Has(std::string_view typeName);
};

#define JV_COMPONENT(Type)                                                                                   \
public:                                                                                                      \
    static constexpr const char* kTypeName = #Type;                                                          \
    const char* typeName() const override { return kTypeName; }

#define JV_REGISTER_COMPONENT(Type)                                                                          \
    static const bool jv_registered_##Type = ::jv::ComponentRegistry::Register(                             \
        #Type, []() -> std::unique_ptr<::jv::Component> { return std::make_unique<Type>(); })

} // namespace jv
