#pragma once
// The language the runner sees, decided once per start, and the translation of the Italian texts
// written in the game's code. The language index is the column of every six-language table.
#include <string>
#include <string_view>

#include "platform/text/Format.h"

namespace jv {

class Loc {
public:
    enum class Lang : int { IT = 0, EN = 1, ES = 2, FR = 3, DE = 4, PT = 5 };

    // The current language; the first call decides it (stored override 0..5, else the system language).
    static Lang Current();
    // "it", "en", "es", "fr", "de", "pt" for the current language.
    static std::string_view Code();
    // The code of a language index; "en" outside 0..5.
    static std::string_view CodeOf(int lang);
    // The name of a language value, as logged ("IT", "EN", ...); the number for a value outside 0..5.
    static std::string NameOf(Lang lang);

    // Italian, Spanish, French, German, Portuguese by their English names; anything else English.
    static Lang FromSystem(std::string_view systemLanguage);

    // The Italian text in the current language; the Italian text itself where no translation exists.
    static std::string T(std::string_view italian);

    // T of the format text, then composite formatting ({0}, {1:F1}, ...) in the process culture.
    template <class... Args>
        requires(sizeof...(Args) >= 1 && sizeof...(Args) <= 3)
    static std::string F(std::string_view italianFormat, const Args&... args) {
        return Format(T(italianFormat), args...);
    }

    // The preference that pins the language (0..5); read only, at the decision.
    static constexpr const char* kOverrideKey = "HLM_LANG_OVERRIDE";

private:
    static void Init();
};

} // namespace jv
