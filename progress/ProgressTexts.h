#pragma once
// Key-based six-language texts of the progress messages and the screens around a run.
// A missing text falls back to English, an unknown key to the key itself.
#include <array>
#include <string>
#include <string_view>

#include "core/LocTable.h"
#include "platform/text/Format.h"

namespace jv {

class ProgressTexts {
public:
    // Texts in language order: Italian, English, Spanish, French, German, Portuguese.
    using Texts = std::array<std::string_view, 6>;
    using Map = TextTable<Texts>::Map;

    // The whole table, built on first use.
    static const Map& S();

    // The text of a key in the current language (Loc::Current). A season medal id "m_season_N"
    // gives the season label with N in it.
    static std::string T(std::string_view id);
    // The same for a given language index; an index without a text gives English.
    static std::string T(std::string_view id, int lang);

    // T(id) composite-formatted with the arguments in the process culture. An unknown key comes
    // back as it stands, unformatted.
    template <class... Args>
    static std::string F(std::string_view id, const Args&... args) {
        if (!Knows(id)) return std::string(id);
        return Format(T(id), args...);
    }

    // The text of a language index among a key's texts: English when the index has none or it is empty.
    static std::string_view Pick(const Texts& texts, int lang);

    // True for a key of the table and for a season medal id.
    static bool Knows(std::string_view id);
};

} // namespace jv
