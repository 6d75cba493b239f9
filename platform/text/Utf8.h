#pragma once
// UTF-8 helpers. Every function takes any bytes: an invalid byte counts as one code point (U+FFFD) and
// is never split from or joined to its neighbours, so cutting and counting cannot run past the text.
#include <string>
#include <string_view>
#include <vector>

namespace jv {

constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at `pos` and moves `pos` past it. Malformed input (stray continuation bytes,
// overlong forms, surrogates, values above U+10FFFF, a sequence cut short) gives U+FFFD and moves one
// byte. At or past the end returns U+FFFD without moving.
char32_t DecodeUtf8(std::string_view s, size_t& pos);
// Appends the UTF-8 form of cp (U+FFFD for surrogates and values above U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

size_t CodePointCount(std::string_view s);
// The text with every invalid byte replaced by U+FFFD (valid text comes back unchanged).
std::string ValidUtf8(std::string_view s);
// Length in UTF-16 code units, the unit the game counts "16-bit text units" in.
size_t Utf16Length(std::string_view s);

// The first `count` code points.
std::string_view TruncateCodePoints(std::string_view s, size_t count);
// `count` code points starting after the first `start` ones (clamped to the text).
std::string_view SubstringCodePoints(std::string_view s, size_t start, size_t count = std::string_view::npos);
// The longest prefix of at most `units` UTF-16 code units; a character that needs a surrogate pair is
// dropped whole rather than cut.
std::string_view TruncateUtf16Units(std::string_view s, size_t units);

// Simple case mapping of ASCII, Latin-1 and Latin Extended-A; other characters are kept as they are
// ("ß" has no single-character upper case and stays "ß").
char32_t ToUpper(char32_t cp);
char32_t ToLower(char32_t cp);
std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);
// The same into out (its buffer kept: no allocation once it has room).
void ToLowerInto(std::string& out, std::string_view s);

// White space: ASCII blanks and controls 9..13, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000, and also the zero-width space U+200B and the BOM U+FEFF, which
// pasted or downloaded texts carry and which must not count as content.
bool IsWhiteSpace(char32_t cp);
std::string_view Trim(std::string_view s);
std::string_view TrimStart(std::string_view s);
std::string_view TrimEnd(std::string_view s);
bool IsNullOrWhiteSpace(std::string_view s);

// Case-insensitive by the simple case mapping above.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool ContainsIgnoreCase(std::string_view text, std::string_view part);
// Ordinal (byte) comparison.
inline bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
// Every occurrence of `from` replaced, left to right; an empty `from` leaves the text as it is.
std::string Replace(std::string_view s, std::string_view from, std::string_view to);
// Parts between separators, empty parts kept unless removeEmpty. The views point into s.
std::vector<std::string_view> Split(std::string_view s, std::string_view separator, bool removeEmpty = false);

} // namespace jv
