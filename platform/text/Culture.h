#pragma once
// Number and date conventions of the cultures the game shows its texts in. The data follows what the
// .NET runtime reports on Linux (ICU data), so that texts read the same as the players know them.
#include <array>
#include <string_view>

namespace jv {

class Culture {
public:
    // The culture-independent conventions: "." decimals, "," groups, English names.
    static const Culture& Invariant();
    // "it-IT", "en-US", "es-ES", "fr-FR", "de-DE", "pt-BR" (case-insensitive) and "" (invariant);
    // nullptr for any other name.
    static const Culture* Find(std::string_view name);
    // As Find, falling back to the invariant culture.
    static const Culture& Get(std::string_view name);
    // The culture of a POSIX locale by its language ("de_AT.UTF-8" is de-DE, "pt_PT" is pt-BR, "en_GB"
    // is en-US); the invariant culture for "C", "POSIX" and languages without one of ours.
    static const Culture& ForLocale(std::string_view locale);

    // The process culture used when a text is formatted without one. Invariant until set, and set back
    // to invariant whenever a new engine instance starts.
    static const Culture& Current();
    static void SetCurrent(const Culture& culture);

    struct Data {
        std::string_view name, decimal, group, negative, percentSpace, dateSep, timeSep;
        std::array<std::string_view, 7> days, shortDays; // index 0 is Sunday
        std::array<std::string_view, 12> months, shortMonths;
        std::string_view am, pm;
        // Patterns behind the standard date formats "d", "t" and "T" ("g"/"G" join them with a blank).
        std::string_view shortDate, shortTime, longTime;
    };
    explicit constexpr Culture(const Data& d) : d_(d) {}
    Culture(const Culture&) = delete;
    Culture& operator=(const Culture&) = delete;

    std::string_view name() const { return d_.name; }
    std::string_view decimalSeparator() const { return d_.decimal; }
    // fr-FR groups with U+202F (narrow no-break space), as ICU does; the others with one ASCII character.
    std::string_view groupSeparator() const { return d_.group; }
    std::string_view negativeSign() const { return d_.negative; }
    // Text put between the number and "%" by the P format ("" or " ").
    std::string_view percentSpace() const { return d_.percentSpace; }
    std::string_view dateSeparator() const { return d_.dateSep; }
    std::string_view timeSeparator() const { return d_.timeSep; }
    // dayOfWeek 0 is Sunday; month 1..12. Out-of-range values give "".
    std::string_view DayName(int dayOfWeek) const { return Pick(d_.days, dayOfWeek); }
    std::string_view ShortDayName(int dayOfWeek) const { return Pick(d_.shortDays, dayOfWeek); }
    std::string_view MonthName(int month) const { return Pick(d_.months, month - 1); }
    std::string_view ShortMonthName(int month) const { return Pick(d_.shortMonths, month - 1); }
    std::string_view amDesignator() const { return d_.am; }
    std::string_view pmDesignator() const { return d_.pm; }
    std::string_view shortDatePattern() const { return d_.shortDate; }
    std::string_view shortTimePattern() const { return d_.shortTime; }
    std::string_view longTimePattern() const { return d_.longTime; }

private:
    template <size_t N>
    static std::string_view Pick(const std::array<std::string_view, N>& a, int i) {
        return i >= 0 && i < static_cast<int>(N) ? a[static_cast<size_t>(i)] : std::string_view();
    }
    Data d_;
};

} // namespace jv
