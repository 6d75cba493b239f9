/*
 * Maps type names to factory functions; registering a name again replaces its factory, and
 * creating an unknown name returns null.
 */
#include "platform/scene/ComponentRegistry.h"

#include <map>
#include <string>

namespace jv {
namespace {

// A function-local static is built on first use, so registrations run by other files' static
// initialisers find it ready.
std::map<std::string, ComponentRegistry::Factory, std::less<>>& Factories() {
    static std::map<std::string, ComponentRegistry::Factory, std::less<>> f;
    return f;
}

} // namespace

bool ComponentRegistry::Register(std::string_view typeName, Factory f) {
    Factories()[std::string(typeName)] = f;
    return true;
}
std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) {
    auto it = Factories().find(typeName);
    if (it == Factories().end()) return nullptr;
    return it->second();
}
bool ComponentRegistry::Has(std::string_view typeName) { return Factories().count(typeName) > 0; }

} // namespace jv
