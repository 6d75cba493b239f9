#include "core/LocTable.h"

#include <memory>

#include "platform/scene/Statics.h"

namespace jv {
namespace {

struct Entry {
    std::string_view italian;
    LocTable::Row tr;
};

constexpr Entry kEntries[] = {
#include "core/LocTableData.inc"
};

EngineStatic<std::shared_ptr<const LocTable::Map>> s_entries;

} // namespace

const LocTable::Map& LocTable::Entries() {
    if (!s_entries.get()) {
        auto map = std::make_shared<Map>();
        map->reserve(std::size(kEntries));
        for (const Entry& e : kEntries) map->emplace(e.italian, e.tr);
        s_entries = std::shared_ptr<const Map>(std::move(map));
    }
    return *s_entries.get();
}

const LocTable::Row* LocTable::Find(std::string_view italian) {
    const Map& m = Entries();
    auto it = m.find(italian);
    return it == m.end() ? nullptr : &it->second;
}

} // namespace jv
