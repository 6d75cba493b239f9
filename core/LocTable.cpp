/*
 * Holds the phrase rows and looks them up through a map built on first use; Find returns a pointer
 * into that map.
 */
#include "core/LocTable.h"

namespace jv {
namespace {

constexpr TextTable<LocTable::Row>::Entry kEntries[] = {
#include "core/LocTableData.inc"
};

TextTable<LocTable::Row> s_entries;

} // namespace

// If two rows share a key, the first one stays.
const LocTable::Map& LocTable::Entries() { return s_entries.Get(kEntries); }

const LocTable::Row* LocTable::Find(std::string_view italian) {
    const Map& m = Entries();
    auto it = m.find(italian);
    return it == m.end() ? nullptr : &it->second;
}

} // namespace jv
