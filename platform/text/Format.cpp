/*
 * Turns numbers, dates, flags and text into strings under a culture's conventions, either one
 * value at a time or as the items of a composite text. FormatArgs copies the literal parts and
 * hands each item to AppendFormatted, which picks the integer, floating-point or date path by the
 * argument's kind. Numbers first become plain digit text (Decimal or Scientific), so rounding is
 * finished before signs, separators and padding are added. The helpers append to one output string
 * and keep no state between calls; problems with a format are logged, and some text is still
 * returned.
 */
#include "platform/text/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/text/Log.h"
#include "platform/text/Utf8.h"

namespace jv {
namespace {

// More decimals than any text wants; keeps "F999999" from building megabytes.
constexpr int kMaxDecimals = 100;
// With no precision given, these set how large a number may grow before it switches to exponent
// style. They do not limit the digits shown: AppendGeneralFloating raises the limit when the
// shortest text needs more.
constexpr int kDoubleGeneralDigits = 15;
constexpr int kFloatGeneralDigits = 7;

void Warn(std::string_view what, std::string_view text) {
    std::string line = "[Format] ";
    line += what;
    line += ": \"";
    line += text;
    line += '"';
    Log::Warning(line);
}

// Plain ASCII tests: unlike std::isdigit they ignore the C locale and accept negative char values,
// which UTF-8 bytes can be.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A number as decimal digits: integer digits without leading zeros ("" for zero) and the fraction.
struct Decimal {
    // Set only when some digit is not zero. The layout code relies on this and writes the sign
    // without checking again.
    bool negative = false;
    std::string whole;
    // Holds exactly the requested number of decimals, trailing zeros included, until AppendCustom
    // trims it.
    std::string fraction;

    bool IsZero() const {
        return whole.empty() && fraction.find_first_not_of('0') == std::string::npos;
    }
};

// The exact binary value rounded to `decimals` places. glibc's printf expands the value exactly and
// rounds to nearest with ties to even under the default rounding mode, which is the game's rule.
Decimal FixedDecimal(double v, int decimals) {
    Decimal d;
    char small[128];
    // The sign is taken off first so that the text holds only digits and a point. snprintf returns
    // the full length even if the buffer is too small; the largest double has 309 integer digits,
    // so such values take a second pass with room for the terminating zero.
    const int n = std::snprintf(small, sizeof small, "%.*f", decimals, std::fabs(v));
    std::string big;
    const char* text = small;
    if (n >= static_cast<int>(sizeof small)) {
        big.resize(static_cast<size_t>(n) + 1);
        std::snprintf(big.data(), big.size(), "%.*f", decimals, std::fabs(v));
        text = big.c_str();
    }
    std::string_view s(text, static_cast<size_t>(n));
    const size_t dot = s.find('.');
    // With 0 decimals printf writes no point, so dot is npos and substr takes the whole text.
    // Leading zeros then go: 0.05 with two decimals gives whole "" and fraction "05".
    std::string_view whole = s.substr(0, dot);
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    d.whole = whole;
    if (dot != std::string_view::npos) d.fraction = s.substr(dot + 1);
    // A value that shows as zero shows without a sign.
    d.negative = std::signbit(v) && !d.IsZero();
    return d;
}

// Builds the digits without going through double, so all 64-bit values stay exact. 5 with two
// decimals becomes whole "5" and fraction "00"; zero leaves whole empty, as FixedDecimal does.
Decimal IntegerDecimal(bool negative, uint64_t magnitude, int decimals) {
    Decimal d;
    if (magnitude != 0) d.whole = std::to_string(magnitude);
    d.fraction.assign(static_cast<size_t>(decimals), '0');
    d.negative = negative && magnitude != 0;
    return d;
}

void AppendGrouped(std::string& out, std::string_view digits, const Culture& c) {
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come, so groups line up from the right: "1234567" gets a
        // separator before the 2 (six left) and before the 5 (three left). The i > 0 test keeps
        // "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += c.groupSeparator();
        out += digits[i];
    }
}

void AppendFixed(std::string& out, const Decimal& d, const Culture& c, bool grouping) {
    if (d.negative) out += c.negativeSign();
    // Zero is stored as an empty whole part, so the "0" before the point is put back here.
    const std::string_view whole = d.whole.empty() ? std::string_view("0") : std::string_view(d.whole);
    if (grouping) AppendGrouped(out, whole, c);
    else out += whole;
    if (!d.fraction.empty()) {
        out += c.decimalSeparator();
        out += d.fraction;
    }
}

// Digits and decimal exponent (value = d.ddd x 10^exp) from a "d.ddde+XX" text.
struct Scientific {
    // Holds at least one digit after parsing a printed number, with trailing zeros removed. Zero
    // is exactly "0", which AppendGeneral tests for.
    std::string digits;
    int exponent = 0;
};

// "1.50e+03" becomes digits "15" and exponent 3. The plus sign is removed by hand because
// std::from_chars accepts only a minus. Trimming stops at one digit, so "0.00e+00" ends as "0".
Scientific ParseScientific(std::string_view s) {
    Scientific r;
    const size_t e = s.find_first_of("eE");
    for (char ch : s.substr(0, e)) if (IsDigit(ch)) r.digits += ch;
    if (e != std::string_view::npos) {
        std::string_view exp = s.substr(e + 1);
        if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
        std::from_chars(exp.data(), exp.data() + exp.size(), r.exponent);
    }
    while (r.digits.size() > 1 && r.digits.back() == '0') r.digits.pop_back();
    return r;
}

// .NET's general layout: plain digits unless the exponent is at least maxDigits or below -4.
void AppendGeneral(std::string& out, bool negative, const Scientific& s, int maxDigits, const Culture& c) {
    // Returning before the sign is written makes negative zero print as "0".
    if (s.digits == "0") {
        out += '0';
        return;
    }
    if (negative) out += c.negativeSign();
    // Scale is the number of digits before the point. For a double without precision, 1e15 has
    // scale 16, above 15, and gives "1E+15"; 0.0001 has scale -3 and stays plain, while 0.00001
    // has -4 and gives "1E-05".
    const int scale = s.exponent + 1;
    if (scale > maxDigits || scale < -3) {
        out += s.digits[0];
        if (s.digits.size() > 1) {
            out += c.decimalSeparator();
            out.append(s.digits, 1);
        }
        out += 'E';
        out += s.exponent < 0 ? '-' : '+';
        const int a = std::abs(s.exponent);
        // The exponent has at least two digits: 5 is written "05", 100 stays "100".
        if (a < 10) out += '0';
        out += std::to_string(a);
    } else if (scale <= 0) {
        out += '0';
        out += c.decimalSeparator();
        // For 0.0012 the digits are "12" and the scale is -2, so two zeros go between the point
        // and the digits.
        out.append(static_cast<size_t>(-scale), '0');
        out += s.digits;
    } else {
        const size_t whole = static_cast<size_t>(scale);
        // Too few digits are filled up with zeros: "15" at scale 4 is 1500. Otherwise the point
        // falls inside them: "125" at scale 2 is 12.5.
        if (s.digits.size() <= whole) {
            out += s.digits;
            out.append(whole - s.digits.size(), '0');
        } else {
            out.append(s.digits, 0, whole);
            out += c.decimalSeparator();
            out.append(s.digits, whole);
        }
    }
}

// Shortest round-trip text (precision <= 0) or `precision` significant digits.
void AppendGeneralFloating(std::string& out, double v, bool isFloat, int precision, const Culture& c) {
    // Large enough for the longest case: with precision capped at 100, "%.*e" writes 100 digits, a
    // point, a sign and an exponent of at most five characters.
    char buf[128];
    std::string_view text;
    int maxDigits;
    if (precision <= 0) {
        // A float arrives widened to double, which is exact, so casting back restores it. Without
        // the cast 0.1f would print the digits of its double value, "0.10000000149011612", instead
        // of "0.1".
        const auto r = isFloat ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                               : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        text = std::string_view(buf, static_cast<size_t>(r.ptr - buf));
        maxDigits = isFloat ? kFloatGeneralDigits : kDoubleGeneralDigits;
    } else {
        precision = std::min(precision, kMaxDecimals);
        // "%e" writes one digit before the point, hence precision - 1. 1234.5 with "G3" gives
        // "1.23e+03"; its scale 4 exceeds the limit of 3, so the result is "1.23E+03".
        const int n = std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
        text = std::string_view(buf, static_cast<size_t>(std::max(n, 0)));
        maxDigits = precision;
    }
    const Scientific s = ParseScientific(text);
    // The shortest text can need more digits than the usual precision. 16777216 as a float needs
    // eight, so the limit rises from 7 to 8 and the number stays plain instead of becoming
    // "1.6777216E+07".
    if (precision <= 0) maxDigits = std::max(maxDigits, static_cast<int>(s.digits.size()));
    AppendGeneral(out, std::signbit(v), s, maxDigits, c);
}

// ---- custom numeric patterns ----

struct CustomPattern {
    int wholePlaceholders = 0;
    // Counted from the first '0' to the point, so a '#' after a '0' also forces a digit: "#,##0"
    // gives 1, "0##" gives 3.
    int minWhole = 0;
    int maxFraction = 0;
    // Position of the last '0' after the point: "0.0##" gives 1 and "0.#0" gives 2. Decimals
    // beyond it are shown only up to the last non-zero one.
    int minFraction = 0;
    int percents = 0;
    bool grouping = false;
};

// Calls literal(text) for literal text and token(ch) for every special character, in order.
template <class Lit, class Tok>
void WalkPattern(std::string_view p, Lit literal, Tok token) {
    for (size_t i = 0; i < p.size(); ++i) {
        const char ch = p[i];
        if (ch == '\'' || ch == '"') {
            // A quote without its partner makes the rest of the pattern literal. Otherwise i stops
            // on the closing quote and the loop's increment steps over it.
            const size_t end = p.find(ch, i + 1);
            const size_t stop = end == std::string_view::npos ? p.size() : end;
            literal(p.substr(i + 1, stop - i - 1));
            i = stop;
        } else if (ch == '\\') {
            if (i + 1 < p.size()) literal(p.substr(++i, 1));
        } else if (ch == ';') {
            return; // one section only
        } else if (ch == '0' || ch == '#' || ch == '.' || ch == ',' || ch == '%') {
            token(ch);
        } else {
            // Literals pass one byte at a time. UTF-8 text survives this because the bytes of a
            // non-ASCII character never equal one of the ASCII characters tested above.
            literal(p.substr(i, 1));
        }
    }
}

// First of two walks over the pattern: it only counts, since the number of decimals and percent
// signs must be known before the value is rounded. AppendCustom makes the second walk and writes.
CustomPattern ParsePattern(std::string_view p) {
    CustomPattern cp;
    bool afterPoint = false;
    bool pendingComma = false;
    int firstZero = -1;
    WalkPattern(
        p, [](std::string_view) {},
        [&](char ch) {
            if (ch == '%') {
                ++cp.percents;
            } else if (ch == '.') {
                afterPoint = true;
            } else if (ch == ',') {
                // A comma counts as grouping only between integer placeholders.
                pendingComma = !afterPoint && cp.wholePlaceholders > 0;
            } else if (!afterPoint) {
                // The comma takes effect only once another integer placeholder follows, so "0,0"
                // groups but "0,.0" does not.
                if (pendingComma) cp.grouping = true;
                pendingComma = false;
                if (ch == '0' && firstZero < 0) firstZero = cp.wholePlaceholders;
                ++cp.wholePlaceholders;
            } else {
                ++cp.maxFraction;
                if (ch == '0') cp.minFraction = cp.maxFraction;
            }
        });
    if (firstZero >= 0) cp.minWhole = cp.wholePlaceholders - firstZero;
    cp.maxFraction = std::min(cp.maxFraction, kMaxDecimals);
    return cp;
}

void AppendCustom(std::string& out, Decimal d, std::string_view pattern, const CustomPattern& cp, const Culture& c) {
    while (static_cast<int>(d.fraction.size()) > cp.minFraction && d.fraction.back() == '0') d.fraction.pop_back();
    // Pads up to the forced digits: 3 with "0000" becomes "0003". With no '0' before the point,
    // zero keeps an empty whole part, and "#" shows nothing.
    if (static_cast<int>(d.whole.size()) < cp.minWhole)
        d.whole.insert(0, static_cast<size_t>(cp.minWhole) - d.whole.size(), '0');
    // The sign goes ahead of the entire pattern, including any literal text it starts with.
    if (d.negative) out += c.negativeSign();
    bool wholeDone = false;
    size_t fractionAt = 0;
    bool afterPoint = false;
    // Writes all integer digits at once, at the first integer placeholder or at the point,
    // whichever comes first. A value may have more digits than the pattern has placeholders, and
    // none may be lost.
    auto emitWhole = [&] {
        if (wholeDone) return;
        wholeDone = true;
        if (cp.grouping) AppendGrouped(out, d.whole, c);
        else out += d.whole;
    };
    WalkPattern(
        pattern, [&](std::string_view lit) { out += lit; },
        [&](char ch) {
            if (ch == '%') {
                out += '%';
            } else if (ch == '.') {
                if (afterPoint) return;
                afterPoint = true;
                emitWhole();
                // Decimals were trimmed before the walk, so 3 with "0.##" has none left and shows
                // "3" without a separator.
                if (!d.fraction.empty()) out += c.decimalSeparator();
            } else if (ch == ',') {
            } else if (!afterPoint) {
                emitWhole();
            } else if (fractionAt < d.fraction.size()) {
                out += d.fraction[fractionAt++];
            }
        });
}

// ---- dispatch ----

// "F2", "N", "D5": one letter and up to nine digits. Anything else is a custom pattern.
bool ParseStandard(std::string_view pattern, char& letter, int& precision) {
    // The length limit keeps the precision within nine digits, which an int can hold. A letter
    // followed by anything but digits, such as "km", is left to the custom patterns.
    if (pattern.empty() || !IsAsciiLetter(pattern[0]) || pattern.size() > 10) return false;
    // -1 means no number was given, so that "F" can default to two decimals while "F0" keeps none.
    precision = -1;
    if (pattern.size() > 1) {
        precision = 0;
        for (char ch : pattern.substr(1)) {
            if (!IsDigit(ch)) return false;
            precision = precision * 10 + (ch - '0');
        }
    }
    letter = static_cast<char>(pattern[0] & ~0x20); // upper case
    return true;
}

void AppendInfinity(std::string& out, bool negative, const Culture& c) {
    if (negative) out += c.negativeSign();
    out += c.name().empty() ? "Infinity" : "\u221E";
}

void AppendFloating(std::string& out, double v, bool isFloat, std::string_view pattern, const Culture& c) {
    // Handled before any pattern is read, because the digit code below expects finite values and
    // printf would write words instead of digits.
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        AppendInfinity(out, v < 0, c);
        return;
    }
    char letter;
    int precision;
    if (pattern.empty()) {
        AppendGeneralFloating(out, v, isFloat, 0, c);
    } else if (ParseStandard(pattern, letter, precision)) {
        const int decimals = std::min(precision < 0 ? 2 : precision, kMaxDecimals);
        switch (letter) {
        case 'F': AppendFixed(out, FixedDecimal(v, decimals), c, false); break;
        case 'N': AppendFixed(out, FixedDecimal(v, decimals), c, true); break;
        case 'P':
            AppendFixed(out, FixedDecimal(v * 100.0, decimals), c, true);
            out += c.percentSpace();
            out += '%';
            break;
        case 'G': AppendGeneralFloating(out, v, isFloat, precision, c); break;
        case 'R': AppendGeneralFloating(out, v, isFloat, 0, c); break;
        default:
            Warn("format not applicable to a number", pattern);
            AppendGeneralFloating(out, v, isFloat, 0, c);
        }
    } else {
        const CustomPattern cp = ParsePattern(pattern);
        // Scaling comes before rounding: 0.256 with "0.0%" is scaled to 25.6 and then rounded to
        // one decimal. Without a percent sign pow returns exactly 1 and the value is unchanged.
        const double scaled = v * std::pow(100.0, cp.percents);
        AppendCustom(out, FixedDecimal(scaled, cp.maxFraction), pattern, cp, c);
    }
}

void AppendInteger(std::string& out, bool negative, uint64_t magnitude, std::string_view pattern, const Culture& c) {
    char letter;
    int precision;
    if (pattern.empty()) {
        AppendFixed(out, IntegerDecimal(negative, magnitude, 0), c, false);
    } else if (ParseStandard(pattern, letter, precision)) {
        const int decimals = std::min(precision < 0 ? 2 : precision, kMaxDecimals);
        switch (letter) {
        case 'D': {
            Decimal d = IntegerDecimal(negative, magnitude, 0);
            // At least one digit is required, so zero, whose whole part is empty, shows as "0".
            // The width leaves out the sign: -5 with "D3" is "-005".
            const size_t width = static_cast<size_t>(std::max(std::min(precision, kMaxDecimals), 1));
            if (d.whole.size() < width) d.whole.insert(0, width - d.whole.size(), '0');
            AppendFixed(out, d, c, false);
            break;
        }
        case 'F': AppendFixed(out, IntegerDecimal(negative, magnitude, decimals), c, false); break;
        case 'N': AppendFixed(out, IntegerDecimal(negative, magnitude, decimals), c, true); break;
        case 'P': {
            Decimal d = IntegerDecimal(negative, magnitude, decimals);
            // Appending two zeros multiplies by 100 without overflow. Zero is skipped, or its
            // empty whole part would turn into "00".
            if (!d.whole.empty()) d.whole += "00";
            AppendFixed(out, d, c, true);
            out += c.percentSpace();
            out += '%';
            break;
        }
        case 'G': {
            const Decimal d = IntegerDecimal(negative, magnitude, 0);
            // Only a number with more digits than asked for needs rounding and exponent style:
            // 12345 with "G3" gives "1.23E+04", while with "G5" it is written in full.
            if (precision > 0 && static_cast<int>(d.whole.size()) > precision) {
                const double v = static_cast<double>(magnitude);
                AppendGeneralFloating(out, negative ? -v : v, false, precision, c);
            } else {
                AppendFixed(out, d, c, false);
            }
            break;
        }
        case 'R': AppendFixed(out, IntegerDecimal(negative, magnitude, 0), c, false); break;
        default:
            Warn("format not applicable to a number", pattern);
            AppendFixed(out, IntegerDecimal(negative, magnitude, 0), c, false);
        }
    } else {
        const CustomPattern cp = ParsePattern(pattern);
        Decimal d = IntegerDecimal(negative, magnitude, cp.maxFraction);
        if (!d.whole.empty()) d.whole.append(static_cast<size_t>(2 * cp.percents), '0');
        AppendCustom(out, d, pattern, cp, c);
    }
}

// ---- dates ----

void AppendPadded(std::string& out, int value, int width) {
    // Pads but never cuts: 5 at width 2 is "05", 2026 at width 3 stays "2026".
    const std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) out.append(static_cast<size_t>(width) - digits.size(), '0');
    out += digits;
}

void AppendDatePattern(std::string& out, const DateTime& t, std::string_view p, const Culture& c) {
    // The loop has no increment of its own. Letters advance by their run at the bottom; quotes and
    // backslashes set i themselves and continue, so a new case must do one or the other.
    for (size_t i = 0; i < p.size();) {
        const char ch = p[i];
        size_t run = 1;
        while (i + run < p.size() && p[i + run] == ch) ++run;
        const int n = static_cast<int>(run);
        switch (ch) {
        case 'y':
            if (n <= 2) AppendPadded(out, t.year % 100, n);
            else AppendPadded(out, t.year, n);
            break;
        case 'M':
            if (n <= 2) AppendPadded(out, t.month, n);
            else out += n == 3 ? c.ShortMonthName(t.month) : c.MonthName(t.month);
            break;
        case 'd':
            if (n <= 2) AppendPadded(out, t.day, n);
            else out += n == 3 ? c.ShortDayName(t.DayOfWeek()) : c.DayName(t.DayOfWeek());
            break;
        case 'H': AppendPadded(out, t.hour, std::min(n, 2)); break;
        // On the 12-hour clock both midnight and noon show as 12, and 13 shows as 1.
        case 'h': AppendPadded(out, t.hour % 12 == 0 ? 12 : t.hour % 12, std::min(n, 2)); break;
        case 'm': AppendPadded(out, t.minute, std::min(n, 2)); break;
        case 's': AppendPadded(out, t.second, std::min(n, 2)); break;
        case 'f':
        case 'F': {
            std::string ms;
            AppendPadded(ms, t.millisecond, 3);
            // Cuts or extends the three digits and never rounds: 45 ms is "045", so "ff" gives
            // "04" and "ffff" gives "0450". Runs longer than seven give seven digits.
            ms.resize(std::min<size_t>(run, 7), '0');
            if (ch == 'F') {
                while (!ms.empty() && ms.back() == '0') ms.pop_back();
                // "ss.FFF" drops the point too when nothing follows it.
                if (ms.empty() && !out.empty() && out.back() == '.') out.pop_back();
            }
            out += ms;
            break;
        }
        case 't': {
            const std::string_view des = t.hour < 12 ? c.amDesignator() : c.pmDesignator();
            out += n == 1 ? des.substr(0, 1) : des;
            break;
        }
        // The rest is copied a whole run at a time, so a long run costs its length once.
        case ':': for (size_t k = 0; k < run; ++k) out += c.timeSeparator(); break;
        case '/': for (size_t k = 0; k < run; ++k) out += c.dateSeparator(); break;
        case '%': break; // marks a one-letter custom pattern ("%d")
        case '\'':
        case '"': {
            const size_t end = p.find(ch, i + 1);
            // The run length is ignored here, since two quotes in a row are an empty literal. An
            // unclosed quote takes the rest of the pattern, and i then lies past the end, which
            // stops the loop.
            const size_t stop = end == std::string_view::npos ? p.size() : end;
            out += p.substr(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        case '\\':
            if (i + 1 < p.size()) out += p[i + 1];
            i += 2;
            continue;
        default: out.append(run, ch);
        }
        i += run;
    }
}

void AppendDate(std::string& out, const DateTime& t, std::string_view pattern, const Culture& c) {
    if (pattern.empty()) pattern = "G";
    if (pattern.size() == 1) {
        switch (pattern[0]) {
        case 'd': AppendDatePattern(out, t, c.shortDatePattern(), c); return;
        case 't': AppendDatePattern(out, t, c.shortTimePattern(), c); return;
        case 'T': AppendDatePattern(out, t, c.longTimePattern(), c); return;
        case 'g':
        case 'G':
            // Culture patterns go straight to AppendDatePattern, so they are never read again as a
            // standard letter.
            AppendDatePattern(out, t, c.shortDatePattern(), c);
            out += ' ';
            AppendDatePattern(out, t, pattern[0] == 'g' ? c.shortTimePattern() : c.longTimePattern(), c);
            return;
        default:
            // Only letters are refused; a single other character such as "/" falls through and is
            // handled as a pattern. The call with "G" recurses just once, because that letter has
            // its own case.
            if (IsAsciiLetter(pattern[0])) {
                Warn("unknown date format", pattern);
                AppendDate(out, t, "G", c);
                return;
            }
        }
    }
    AppendDatePattern(out, t, pattern, c);
}

} // namespace

// The kind decides which accessor may be read, because the numeric values of a FormatArg share one
// union. A new kind needs its own case here, or it would append nothing.
void AppendFormatted(std::string& out, const FormatArg& a, std::string_view pattern, const Culture& c) {
    switch (a.kind()) {
    case FormatArg::Kind::Signed: {
        const int64_t v = a.asSigned();
        // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude
        // 9223372036854775808 does not fit the signed type.
        const uint64_t mag = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        AppendInteger(out, v < 0, mag, pattern, c);
        break;
    }
    case FormatArg::Kind::Unsigned: AppendInteger(out, false, a.asUnsigned(), pattern, c); break;
    case FormatArg::Kind::Float: AppendFloating(out, a.asFloat(), true, pattern, c); break;
    case FormatArg::Kind::Double: AppendFloating(out, a.asDouble(), false, pattern, c); break;
    case FormatArg::Kind::Bool: out += a.asBool() ? "True" : "False"; break;
    case FormatArg::Kind::Char: out += a.asChar(); break;
    case FormatArg::Kind::Text: out += a.asText(); break;
    case FormatArg::Kind::Date: AppendDate(out, a.asDate(), pattern, c); break;
    }
}

std::string FormatValue(const FormatArg& value, std::string_view pattern, const Culture& culture) {
    std::string out;
    AppendFormatted(out, value, pattern, culture);
    return out;
}

std::string FormatArgs(const Culture& culture, std::string_view fmt, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(fmt.size() + 16);
    // Returns the untouched format and drops whatever was built so far, so an error in the last
    // item also undoes the items before it.
    auto fail = [&](std::string_view why) {
        Warn(why, fmt);
        return std::string(fmt);
    };
    const size_t n = fmt.size();
    for (size_t i = 0; i < n;) {
        const char ch = fmt[i];
        if (ch == '}') {
            if (i + 1 < n && fmt[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            return fail("lone '}' in format");
        }
        if (ch != '{') {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 < n && fmt[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // {index[,alignment][:format]}
        size_t j = i + 1;
        if (j >= n || !IsDigit(fmt[j])) return fail("bad format item");
        size_t index = 0;
        while (j < n && IsDigit(fmt[j])) {
            index = index * 10 + static_cast<size_t>(fmt[j] - '0');
            // Checked after each digit, so a long run of digits cannot overflow. The comparison
            // with the number of arguments follows once the item is complete.
            if (index > 1'000'000) return fail("bad format item");
            ++j;
        }
        while (j < n && fmt[j] == ' ') ++j;
        int alignment = 0;
        if (j < n && fmt[j] == ',') {
            ++j;
            while (j < n && fmt[j] == ' ') ++j;
            const bool left = j < n && fmt[j] == '-';
            if (left) ++j;
            if (j >= n || !IsDigit(fmt[j])) return fail("bad alignment in format item");
            while (j < n && IsDigit(fmt[j])) {
                alignment = alignment * 10 + (fmt[j] - '0');
                // Stops overflow in the same way and also bounds how much padding a single item
                // can add.
                if (alignment > 100'000) return fail("bad alignment in format item");
                ++j;
            }
            if (left) alignment = -alignment;
            while (j < n && fmt[j] == ' ') ++j;
        }
        std::string_view pattern;
        if (j < n && fmt[j] == ':') {
            const size_t start = ++j;
            while (j < n && fmt[j] != '}' && fmt[j] != '{') ++j;
            // The pattern ends at the first brace, even one inside quotes. An opening brace
            // therefore makes the item fail the check below.
            pattern = fmt.substr(start, j - start);
        }
        if (j >= n || fmt[j] != '}') return fail("unclosed format item");
        if (index >= args.size()) return fail("format item index has no argument");
        // Remembers where this item begins, so that only its own text is measured and padded. With
        // "{0,6}" the value "12.5" gets two blanks in front, with "{0,-6}" two behind; longer text
        // is never cut.
        const size_t start = out.size();
        AppendFormatted(out, args[index], pattern, culture);
        const size_t width = static_cast<size_t>(std::abs(alignment));
        const size_t len = Utf16Length(std::string_view(out).substr(start));
        if (len < width) {
            if (alignment > 0) out.insert(start, width - len, ' ');
            else out.append(width - len, ' ');
        }
        i = j + 1;
    }
    return out;
}

} // namespace jv
