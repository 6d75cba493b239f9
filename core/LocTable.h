#pragma once
// The phrase table behind Loc::T, keyed by the exact Italian text (case, punctuation and blanks count),
// and the lazily built key-to-texts table that it and the other text tables share.
#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/scene/Statics.h"

namespace jv {

// Constant rows of texts by key, turned into a map the first time they are read.
template <class Value>
class TextTable {
public:
    using Map = std::unordered_map<std::string_view, Value>;
    struct Entry {
        std::string_view key;
        Value value;
    };

    template <size_t N>
    const Map& Get(const Entry (&rows)[N]) {
        if (!map_.get()) {
            auto map = std::make_shared<Map>();
            map->reserve(N);
            for (const Entry& e : rows) map->emplace(e.key, e.value);
            map_ = std::shared_ptr<const Map>(std::move(map));
        }
        return *map_.get();
    }

private:
    EngineStatic<std::shared_ptr<const Map>> map_;
};

class LocTable {
public:
    // Translations in the order English, Spanish, French, German, Portuguese: language L at L - 1.
    using Row = std::array<std::string_view, 5>;
    using Map = TextTable<Row>::Map;

    // Built on first use; never changes afterwards.
    static const Map& Entries();
    // The row of an Italian text, or null.
    static const Row* Find(std::string_view italian);
};

} // namespace jv
