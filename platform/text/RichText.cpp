/*
 * Recognises a fixed set of tags and builds the other checks on that one test. MatchRichTag reads
 * a single tag at a given '<' and reports None for anything that does not fit exactly.
 * StripRichText and RichTextBalanced both call it, so they agree on what counts as a tag.
 * EscapeRichText does not call it but relies on its rule that a name follows '<' or '</' at once.
 */
#include "platform/text/RichText.h"

#include <vector>

namespace jv {
namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Every character a size or colour argument may hold.
bool IsArgChar(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '#' || c == '"' || c == '+' || c == '-' || c == '.' ||
           c == '%';
}

// One pair of quotes is taken off first. A '#' form needs 3, 4, 6 or 8 hex digits, so "#FF0000"
// passes and "#FF000" does not; a name only has to be letters and is not looked up.
bool ValidColor(std::string_view a) {
    if (a.size() >= 2 && a.front() == '"' && a.back() == '"') a = a.substr(1, a.size() - 2);
    if (a.empty()) return false;
    if (a[0] == '#') {
        const size_t n = a.size() - 1;
        if (n != 3 && n != 4 && n != 6 && n != 8) return false;
        for (char c : a.substr(1)) if (!IsHex(c)) return false;
        return true;
    }
    for (char c : a) if (!IsLetter(c)) return false;
    return true;
}

// Allows one leading sign, one trailing '%' and one dot, but asks for a digit: "+1.5%" is reduced
// to "1.5" and passes, while "." or an empty argument fails.
bool ValidSize(std::string_view a) {
    if (!a.empty() && (a[0] == '+' || a[0] == '-')) a.remove_prefix(1);
    if (!a.empty() && a.back() == '%') a.remove_suffix(1);
    bool digit = false, dot = false;
    for (char c : a) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '.' && !dot) dot = true;
        else return false;
    }
    return digit;
}

} // namespace

RichTagMatch MatchRichTag(std::string_view text, size_t pos) {
    RichTagMatch m;
    if (pos >= text.size() || text[pos] != '<') return m;
    // Scanned by hand rather than searched for the next '>': a text of many '<' must not cost the
    // rest of the text at each one. No tag name is longer than five letters, and no argument holds a
    // character outside IsArgChar, so a scan stops within the tag or just past it.
    const size_t n = text.size();
    size_t i = pos + 1;
    const bool closing = i < n && text[i] == '/';
    if (closing) ++i;
    // The cut at five letters also rejects longer names: "<strong>" stops before the "g", which is
    // neither '=' nor '>'.
    const size_t nameStart = i;
    while (i < n && i - nameStart < 5 && IsLetter(text[i])) ++i;
    const std::string_view name = text.substr(nameStart, i - nameStart);
    if (i >= n) return m;
    const bool hasArg = text[i] == '=';
    std::string_view arg;
    if (hasArg) {
        const size_t argStart = ++i;
        while (i < n && IsArgChar(text[i])) ++i;
        arg = text.substr(argStart, i - argStart);
    }
    if (i >= n || text[i] != '>') return m;
    const size_t end = i;
    RichTag tag = RichTag::None;
    if (name == "b" && !hasArg) tag = RichTag::Bold;
    else if (name == "i" && !hasArg) tag = RichTag::Italic;
    else if (name == "u" && !hasArg) tag = RichTag::Underline;
    else if (name == "size" && (closing ? !hasArg : ValidSize(arg))) tag = RichTag::Size;
    else if (name == "color" && (closing ? !hasArg : ValidColor(arg))) tag = RichTag::Color;
    if (tag == RichTag::None) return m;
    m.tag = tag;
    m.closing = closing;
    m.length = end - pos + 1;
    // A view into the searched text, so the match must not be used after that text is gone.
    m.argument = arg;
    return m;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        if (text[pos] == '<') {
            const RichTagMatch m = MatchRichTag(text, pos);
            if (m.tag != RichTag::None) {
                pos += m.length;
                continue;
            }
        }
        out += text[pos++];
    }
    return out;
}

bool RichTextBalanced(std::string_view text) {
    std::vector<RichTag> open;
    // Going on one byte after each '<' skips no tag, since a matched tag holds no second '<'.
    for (size_t pos = text.find('<'); pos != std::string_view::npos; pos = text.find('<', pos + 1)) {
        const RichTagMatch m = MatchRichTag(text, pos);
        if (m.tag == RichTag::None) continue;
        if (!m.closing) {
            open.push_back(m.tag);
        } else {
            // In "<b><i></b></i>" the top of the stack is Italic when "</b>" comes, so the text is
            // not balanced.
            if (open.empty() || open.back() != m.tag) return false;
            open.pop_back();
        }
    }
    return open.empty();
}

std::string EscapeRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        out.push_back(c);
        // The joiner's first byte is neither a letter nor '/', so MatchRichTag reads an empty name
        // and finds no tag.
        if (c == '<') out += "\u2060";
    }
    return out;
}

} // namespace jv
