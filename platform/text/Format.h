#pragma once
// Composite formatting in the .NET manner the game's texts are written in:
//   Format("Passo: {0:F1} km/h  |  Cadenza: {1} SPM", speed, cadence)
//   Format(Culture::Get("it-IT"), "{0:0.0} km", km)            -> "3,5 km"
//   Format("ghost_{0:0000}{1:00}.bin", 2026, 3)                 -> "ghost_202603.bin"
// Items: {index[,alignment][:format]}; "{{" and "}}" stand for braces. A positive alignment pads on
// the left, a negative one on the right, counting UTF-16 units as the text layout does.
//
// Numbers:
//  - No format: integers as digits; float and double as the shortest text that reads back to the same
//    value ("5.032", "0.1"), switching to "1E+15" style when the decimal exponent reaches the type's
//    usual precision (15 digits for double, 7 for float) or drops below -4 ("1E-05").
//  - F/f, N/n (grouped), P/p (times 100, "%"), each with decimals (default 2); D/d with minimum digits
//    (integers only); G/g with significant digits; R/r as no format.
//  - Custom patterns of '0' (digit or zero), '#' (digit if any), '.', ',' between integer placeholders
//    (grouping), '%' (times 100) and literal text ('quoted', "quoted" or \escaped). Only one section.
//  - Rounding: a float is formatted from its own value, never after arithmetic in double. The exact
//    decimal expansion of the binary value is rounded to nearest at the requested digit, exact ties
//    going to the even digit (2.5 "F0" -> "2", 0.125 "F2" -> "0.12", while 1.005f is stored just
//    below 1.005 and gives "1.00"). This is the game's rounding rule; .NET would round exact ties away
//    from zero (and rounds custom patterns from 15 or 7 significant digits first).
//  - A negative value whose shown digits are all zero loses its sign ("-0.01" "F1" -> "0.0"), and
//    negative zero prints as "0": a "-0.0 km/h" reading is never what the player should see.
//  - NaN is "NaN"; infinities are "Infinity"/"-Infinity" (invariant) or "∞"/"-∞" (named cultures).
// Dates (DateTime): yyyy yy y MM M MMM MMMM dd d ddd dddd HH H hh h mm m ss s fff ff f FFF tt t,
//   '/' and ':' as the culture's separators, quoted literals; the single letters d t T g G alone are
//   the culture's short date, short time, long time and their joins (no format = "G").
// bool: "True"/"False". Text and characters ignore the format.
//
// A malformed format (a lone brace, a bad item, an index with no argument) is logged as a warning and
// the format text is returned unchanged. A format a value cannot take ("D" on a float, an unknown
// standard letter) is logged and the value is shown as with no format.
#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/text/Culture.h"
#include "platform/time/DateTime.h"

namespace jv {

// One argument of a composite format. Text arguments are borrowed, not copied: keep the text alive
// while the argument is in use (a call's temporaries always are).
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Float, Double, Bool, Char, Text, Date };

    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    FormatArg(T v) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Signed;
            i_ = static_cast<int64_t>(v);
        } else {
            kind_ = Kind::Unsigned;
            u_ = static_cast<uint64_t>(v);
        }
    }
    FormatArg(bool v) : kind_(Kind::Bool), b_(v) {}
    FormatArg(char v) : kind_(Kind::Char), c_(v) {}
    FormatArg(float v) : kind_(Kind::Float), f_(v) {}
    FormatArg(double v) : kind_(Kind::Double), d_(v) {}
    FormatArg(const char* v) : kind_(Kind::Text), text_(v ? std::string_view(v) : std::string_view()) {}
    FormatArg(std::string_view v) : kind_(Kind::Text), text_(v) {}
    FormatArg(const std::string& v) : kind_(Kind::Text), text_(v) {}
    FormatArg(const DateTime& v) : kind_(Kind::Date), date_(v) {}
    // Any other pointer would silently turn into a bool.
    template <class T>
    FormatArg(const T*) = delete;

    Kind kind() const { return kind_; }
    int64_t asSigned() const { return i_; }
    uint64_t asUnsigned() const { return u_; }
    float asFloat() const { return f_; }
    double asDouble() const { return d_; }
    bool asBool() const { return b_; }
    char asChar() const { return c_; }
    std::string_view asText() const { return text_; }
    const DateTime& asDate() const { return date_; }

private:
    Kind kind_;
    union {
        int64_t i_;
        uint64_t u_;
        float f_;
        double d_;
        bool b_;
        char c_;
    };
    std::string_view text_;
    DateTime date_;
};

std::string FormatArgs(const Culture& culture, std::string_view format, std::span<const FormatArg> args);

template <class... A>
std::string Format(const Culture& culture, std::string_view format, const A&... args) {
    const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
    return FormatArgs(culture, format, list);
}

// In the process culture (Culture::Current()).
template <class... A>
std::string Format(std::string_view format, const A&... args) {
    return Format(Culture::Current(), format, args...);
}

// One value with one format specifier, as the part after ':' in an item: ToString(3.14f, "F1") -> "3.1".
std::string FormatValue(const FormatArg& value, std::string_view pattern, const Culture& culture);
// Appends the same to out.
void AppendFormatted(std::string& out, const FormatArg& value, std::string_view pattern, const Culture& culture);

inline std::string ToString(float v, std::string_view pattern = {}, const Culture& c = Culture::Current()) {
    return FormatValue(v, pattern, c);
}
inline std::string ToString(double v, std::string_view pattern = {}, const Culture& c = Culture::Current()) {
    return FormatValue(v, pattern, c);
}
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string ToString(T v, std::string_view pattern = {}, const Culture& c = Culture::Current()) {
    return FormatValue(v, pattern, c);
}
inline std::string ToString(const DateTime& v, std::string_view pattern = {}, const Culture& c = Culture::Current()) {
    return FormatValue(v, pattern, c);
}

} // namespace jv
