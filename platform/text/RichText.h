#pragma once
// The rich-text tags the UI text layout understands: <b>, <i>, <u>, <size=N>, <color=#RRGGBB>,
// <color=#RRGGBBAA>, <color=name> and their closing tags. Anything else in angle brackets ("a < b",
// "<3", an HTML tag) is plain text.
#include <string>
#include <string_view>

namespace jv {

enum class RichTag { None, Bold, Italic, Underline, Size, Color };

struct RichTagMatch {
    RichTag tag = RichTag::None;
    bool closing = false;
    size_t length = 0;           // bytes from '<' to '>' inclusive
    std::string_view argument;   // the text after '=' (size or colour), empty otherwise
};

// The tag starting at text[pos] (which must be '<'); tag None when there is none.
RichTagMatch MatchRichTag(std::string_view text, size_t pos);

// The text with every rich-text tag removed, for consumers that show or measure plain text.
std::string StripRichText(std::string_view text);

// Outside text made safe to put into rich text: a word joiner (U+2060, drawn as nothing) after every '<',
// so no tag can match and the text shows as it came.
std::string EscapeRichText(std::string_view text);

// True when every opening tag is closed by its own kind, innermost first, and no closing tag lacks
// its opening one.
bool RichTextBalanced(std::string_view text);

} // namespace jv
