#pragma once
// The phrase table behind Loc::T, keyed by the exact Italian text (case, punctuation and blanks count).
#include <array>
#include <string_view>
#include <unordered_map>

namespace jv {

class LocTable {
public:
    // Translations in the order English, Spanish, French, German, Portuguese: language L at L - 1.
    using Row = std::array<std::string_view, 5>;
    using Map = std::unordered_map<std::string_view, Row>;

    // Built on first use; never changes afterwards.
    static const Map& Entries();
    // The row of an Italian text, or null.
    static const Row* Find(std::string_view italian);
};

} // namespace jv
