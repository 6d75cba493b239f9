/*
 * Keeps the number, date and time conventions of seven cultures in fixed tables and hands out
 * references to them. Table builds the shared array on its first call, and the lookups walk that
 * array by index: Find wants the full name, Get adds a fallback to the invariant culture, and
 * ForLocale matches on the language alone. The current culture is just a pointer, which starts at
 * the invariant entry and moves with SetCurrent.
 */
#include "platform/text/Culture.h"

#include "platform/scene/Statics.h"

namespace jv {
namespace {

// Both the invariant and the en-US tables use these English lists, so an edit here changes both.
// Days start on Sunday, an order that the other languages' lists follow too.
constexpr std::array<std::string_view, 7> kEnDays{"Sunday", "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> kEnShortDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kEnMonths{"January", "February", "March",     "April",
                                                     "May",     "June",     "July",      "August",
                                                     "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> kEnShortMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Group and percent spacing as .NET reports them with ICU: es-ES groups 4-digit numbers too ("1.234")
// because .NET applies the group sizes itself and ignores ICU's minimum-grouping rule.
constexpr Culture::Data kInvariant{"", ".", ",", "-", " ", "/", ":", kEnDays, kEnShortDays, kEnMonths,
                                   kEnShortMonths, "AM", "PM", "MM/dd/yyyy", "HH:mm", "HH:mm:ss"};
// Unlike the invariant patterns, these do not pad and use a 12-hour clock: 9 March 2024 at 14:05
// reads 3/9/2024 and 2:05 PM, not 03/09/2024 and 14:05.
constexpr Culture::Data kEnUs{"en-US", ".", ",", "-", "", "/", ":", kEnDays, kEnShortDays, kEnMonths,
                              kEnShortMonths, "AM", "PM", "M/d/yyyy", "h:mm tt", "h:mm:ss tt"};
constexpr Culture::Data kItIt{
    "it-IT", ",", ".", "-", "", "/", ":",
    {"domenica", "lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato"},
    {"dom", "lun", "mar", "mer", "gio", "ven", "sab"},
    {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre",
     "ottobre", "novembre", "dicembre"},
    {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
    "AM", "PM", "dd/MM/yyyy", "HH:mm", "HH:mm:ss"};
// A single H leaves the hour unpadded, so five past nine is 9:05 here and 09:05 in Italian. Short
// names vary in length, as "sept" shows.
constexpr Culture::Data kEsEs{
    "es-ES", ",", ".", "-", " ", "/", ":",
    {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"},
    {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"},
    {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre",
     "noviembre", "diciembre"},
    {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sept", "oct", "nov", "dic"},
    "a. m.", "p. m.", "dd/MM/yyyy", "H:mm", "H:mm:ss"};
// The group separator is a narrow no-break space, three bytes in UTF-8, so separators cannot be
// handled as single chars.
constexpr Culture::Data kFrFr{
    "fr-FR", ",", "\u202F", "-", " ", "/", ":",
    {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"},
    {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."},
    {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
     "novembre", "décembre"},
    {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."},
    "AM", "PM", "dd/MM/yyyy", "HH:mm", "HH:mm:ss"};
constexpr Culture::Data kDeDe{
    "de-DE", ",", ".", "-", " ", ".", ":",
    {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
    {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."},
    {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
     "November", "Dezember"},
    {"Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."},
    "AM", "PM", "dd.MM.yyyy", "HH:mm", "HH:mm:ss"};
constexpr Culture::Data kPtBr{
    "pt-BR", ",", ".", "-", "", "/", ":",
    {"domingo", "segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira", "sábado"},
    {"dom.", "seg.", "ter.", "qua.", "qui.", "sex.", "sáb."},
    {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro",
     "outubro", "novembro", "dezembro"},
    {"jan.", "fev.", "mar.", "abr.", "mai.", "jun.", "jul.", "ago.", "set.", "out.", "nov.", "dez."},
    "AM", "PM", "dd/MM/yyyy", "HH:mm", "HH:mm:ss"};

// Being local, the array is ready even when g_current asks for it during static initialization.
// The index is not checked, and entry 0 must stay the invariant culture.
const Culture& Table(size_t i) {
    static const Culture cultures[] = {Culture(kInvariant), Culture(kItIt), Culture(kEnUs), Culture(kEsEs),
                                       Culture(kFrFr),      Culture(kDeDe), Culture(kPtBr)};
    return cultures[i];
}
// Must equal the number of entries in Table: a larger value would read past the array, a smaller
// one would hide the last cultures.
constexpr size_t kCultureCount = 7;

// Folds only A to Z, whatever the C locale; other bytes must match exactly.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

EngineStatic<const Culture*> g_current(&Table(0));

} // namespace

const Culture& Culture::Invariant() { return Table(0); }

// Null when no full name matches: "IT-it" finds it-IT, but "it" finds nothing.
const Culture* Culture::Find(std::string_view name) {
    for (size_t i = 0; i < kCultureCount; ++i) {
        if (SameIgnoringAsciiCase(Table(i).name(), name)) return &Table(i);
    }
    return nullptr;
}

const Culture& Culture::Get(std::string_view name) {
    const Culture* c = Find(name);
    return c ? *c : Invariant();
}

const Culture& Culture::ForLocale(std::string_view locale) {
    // Cuts off region, encoding and modifier: "pt_PT.UTF-8" becomes "pt" and gets pt-BR, while
    // "C.UTF-8" becomes "C" and ends as invariant.
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@-"));
    if (language.size() != 2) return Invariant();
    for (size_t i = 1; i < kCultureCount; ++i) {
        const std::string_view name = Table(i).name();
        if (SameIgnoringAsciiCase(name.substr(0, 2), language)) return Table(i);
    }
    return Invariant();
}

const Culture& Culture::Current() { return *g_current.get(); }
// Stores the address, not a copy, so the culture must outlive its time as the current one; entries
// from Table do.
void Culture::SetCurrent(const Culture& culture) { g_current = &culture; }

} // namespace jv
