/*
 * Reads, measures, cuts and changes UTF-8 text that may hold broken bytes. DecodeUtf8 is the base:
 * inside the text it moves at least one byte forward on each call, so the loops built on it end.
 * Cutting and trimming return views into the caller's text, while case mapping, Replace and
 * ValidUtf8 build strings of their own. Case mapping goes character by character through ToUpper
 * or ToLower, and EqualsIgnoreCase folds through both. Replace and Split compare bytes and do not
 * decode.
 */
#include "platform/text/Utf8.h"

namespace jv {

// The first byte gives the length, the top bits of the value and the smallest value that length
// may encode; each further byte adds six bits. E2 82 AC starts as 2, grows to 0x82 and then to
// 0x20AC, the euro sign.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
    if (pos >= s.size()) return kReplacementChar;
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    size_t len;
    char32_t cp;
    char32_t min;
    // C0 and C1 could only begin overlong forms, and F5 and up only values past U+10FFFF, so they
    // end in the last branch together with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacementChar;
    }
    if (pos + len > s.size()) {
        ++pos;
        return kReplacementChar;
    }
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kReplacementChar;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // min catches overlong forms such as E0 80 80, which gives 0 where three bytes must give at
    // least 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacementChar;
    }
    pos += len;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t CodePointCount(std::string_view s) {
    size_t n = 0;
    for (size_t pos = 0; pos < s.size(); ++n) DecodeUtf8(s, pos);
    return n;
}

size_t Utf16Length(std::string_view s) {
    size_t n = 0;
    for (size_t pos = 0; pos < s.size();) n += DecodeUtf8(s, pos) >= 0x10000 ? 2 : 1;
    return n;
}

namespace {
// Byte offset after the first `count` code points.
size_t OffsetOf(std::string_view s, size_t count) {
    size_t pos = 0;
    // Stops at the end of the text, so the offset never exceeds its size and is valid for substr.
    for (size_t i = 0; i < count && pos < s.size(); ++i) DecodeUtf8(s, pos);
    return pos;
}
} // namespace

std::string_view TruncateCodePoints(std::string_view s, size_t count) { return s.substr(0, OffsetOf(s, count)); }

std::string_view SubstringCodePoints(std::string_view s, size_t start, size_t count) {
    std::string_view rest = s.substr(OffsetOf(s, start));
    return count == std::string_view::npos ? rest : TruncateCodePoints(rest, count);
}

std::string_view TruncateUtf16Units(std::string_view s, size_t units) {
    size_t pos = 0, used = 0;
    while (pos < s.size()) {
        size_t next = pos;
        const size_t need = DecodeUtf8(s, next) >= 0x10000 ? 2 : 1;
        // With units 2 and an "a" followed by an emoji, the "a" uses one and the emoji would make
        // three, so only "a" is kept.
        if (used + need > units) break;
        used += need;
        pos = next;
    }
    return s.substr(0, pos);
}

char32_t ToUpper(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    if (c == 0xB5) return 0x39C; // micro sign -> Greek capital mu
    // 0xF7, the division sign, sits among the small letters and has no capital.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c == 0x131) return 'I'; // dotless i
    if (c == 0x17F) return 'S'; // long s
    // Here capitals are even and the small letter follows, so clearing the low bit gives the
    // capital: 0x101 becomes 0x100.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c & ~char32_t{1};
    // In these two ranges the capitals are odd instead, so 0x13A becomes 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
}

char32_t ToLower(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    if (c == 0x130) return 'i'; // dotted capital I
    // Mirrors ToUpper with the same ranges: 0x100 becomes 0x101 here, and 0x139 becomes 0x13A
    // below.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    return c;
}

namespace {
// out is cleared before s is read, so s must not be a view into out. None of the mappings used
// here lengthens a character's UTF-8 form, so the one reserve is enough.
template <class F>
void MapCaseInto(std::string& out, std::string_view s, F map) {
    out.clear();
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        const size_t start = pos;
        const char32_t cp = DecodeUtf8(s, pos);
        const char32_t mapped = map(cp);
        // Bytes that did not decode are copied as they are: case mapping must not alter other text.
        if (mapped == cp) out.append(s.substr(start, pos - start));
        else AppendUtf8(out, mapped);
    }
}
template <class F>
std::string MapCase(std::string_view s, F map) {
    std::string out;
    MapCaseInto(out, s, map);
    return out;
}
} // namespace

// ToUpper is overloaded, so the lambda is needed to pick the character form for the template.
std::string ToUpper(std::string_view s) { return MapCase(s, [](char32_t c) { return ToUpper(c); }); }
std::string ToLower(std::string_view s) { return MapCase(s, [](char32_t c) { return ToLower(c); }); }
void ToLowerInto(std::string& out, std::string_view s) { MapCaseInto(out, s, [](char32_t c) { return ToLower(c); }); }

bool IsWhiteSpace(char32_t c) {
    return (c >= 9 && c <= 13) || c == ' ' || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

std::string_view TrimStart(std::string_view s) {
    size_t pos = 0;
    while (pos < s.size()) {
        size_t next = pos;
        if (!IsWhiteSpace(DecodeUtf8(s, next))) break;
        pos = next;
    }
    return s.substr(pos);
}

std::string_view TrimEnd(std::string_view s) {
    // Walk forwards, remembering where the last non-blank character ends; a backward walk would have
    // to re-validate sequences from their tail.
    size_t end = 0;
    for (size_t pos = 0; pos < s.size();) {
        // For "a b" and two blanks, end becomes 1, then 3, and the last blanks leave it there.
        if (!IsWhiteSpace(DecodeUtf8(s, pos))) end = pos;
    }
    return s.substr(0, end);
}

std::string_view Trim(std::string_view s) { return TrimEnd(TrimStart(s)); }

bool IsNullOrWhiteSpace(std::string_view s) { return TrimStart(s).empty(); }

namespace {
// Upper then lower, so that "ſ" meets "s" and "ı" meets "i".
char32_t Fold(char32_t c) { return ToLower(ToUpper(c)); }
} // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Each text has its own offset because equal characters may differ in bytes: "ſ" takes two
        // and "s" one.
        if (Fold(DecodeUtf8(a, i)) != Fold(DecodeUtf8(b, j))) return false;
    }
    return i == a.size() && j == b.size();
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
    return ToLower(text).find(ToLower(part)) != std::string::npos;
}

std::string Replace(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    // The search goes on after the matched text and never looks into what was inserted: "aa" to
    // "b" turns "aaa" into "ba".
    for (size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(s.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(s.substr(pos));
    return out;
}

std::vector<std::string_view> Split(std::string_view s, std::string_view separator, bool removeEmpty) {
    std::vector<std::string_view> parts;
    // An empty separator would be found at pos itself each time and the loop below would never
    // advance.
    if (separator.empty()) {
        if (!(removeEmpty && s.empty())) parts.push_back(s);
        return parts;
    }
    size_t pos = 0;
    while (true) {
        const size_t hit = s.find(separator, pos);
        const std::string_view part = s.substr(pos, hit == std::string_view::npos ? std::string_view::npos : hit - pos);
        // "a,,b," gives "a", "", "b" and "", or just "a" and "b" with removeEmpty; an empty text
        // gives one empty part or none.
        if (!(removeEmpty && part.empty())) parts.push_back(part);
        if (hit == std::string_view::npos) break;
        pos = hit + separator.size();
    }
    return parts;
}

std::string ValidUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Each invalid byte grows to three bytes, so the result may be longer than s.
    for (size_t pos = 0; pos < s.size();) AppendUtf8(out, DecodeUtf8(s, pos));
    return out;
}

} // namespace jv
