#include "platform/text/RichText.h"

#include <vector>

namespace jv {
namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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
    const size_t end = text.find('>', pos + 1);
    if (end == std::string_view::npos) return m;
    std::string_view body = text.substr(pos + 1, end - pos - 1);
    const bool closing = !body.empty() && body[0] == '/';
    if (closing) body.remove_prefix(1);
    std::string_view name = body, arg;
    const size_t eq = body.find('=');
    if (eq != std::string_view::npos) {
        name = body.substr(0, eq);
        arg = body.substr(eq + 1);
    }
    RichTag tag = RichTag::None;
    const bool hasArg = eq != std::string_view::npos;
    if (name == "b" && !hasArg) tag = RichTag::Bold;
    else if (name == "i" && !hasArg) tag = RichTag::Italic;
    else if (name == "u" && !hasArg) tag = RichTag::Underline;
    else if (name == "size" && (closing ? !hasArg : ValidSize(arg))) tag = RichTag::Size;
    else if (name == "color" && (closing ? !hasArg : ValidColor(arg))) tag = RichTag::Color;
    if (tag == RichTag::None) return m;
    m.tag = tag;
    m.closing = closing;
    m.length = end - pos + 1;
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
    for (size_t pos = text.find('<'); pos != std::string_view::npos; pos = text.find('<', pos + 1)) {
        const RichTagMatch m = MatchRichTag(text, pos);
        if (m.tag == RichTag::None) continue;
        if (!m.closing) {
            open.push_back(m.tag);
        } else {
            if (open.empty() || open.back() != m.tag) return false;
            open.pop_back();
        }
    }
    return open.empty();
}

} // namespace jv
