#pragma once
// What every translation of a source text must keep so that it formats and lays out like the source:
// the same placeholders, the same rich-text tags (balanced), line breaks, runs of blanks and symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/RichText.h"

namespace jv::test {

// Composite-format items ("{0}", "{1:F1}", "{2,3}"), sorted; "{{" and "}}" are literal braces.
inline std::vector<std::string> Placeholders(std::string_view s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '{') {
            if (i + 1 < s.size() && s[i + 1] == '{') { ++i; continue; }
            const size_t end = s.find('}', i);
            if (end == std::string_view::npos) { out.push_back("<unclosed>"); break; }
            out.emplace_back(s.substr(i, end - i + 1));
            i = end;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<std::string> Tags(std::string_view s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '<') {
            const RichTagMatch m = MatchRichTag(s, i);
            if (m.tag != RichTag::None) out.emplace_back(s.substr(i, m.length));
        }
    return out;
}

inline size_t Count(std::string_view s, std::string_view what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + what.size())) ++n;
    return n;
}

// Runs of two or more blanks, each as its length.
inline std::vector<size_t> BlankRuns(std::string_view s) {
    std::vector<size_t> out;
    for (size_t i = 0; i < s.size();) {
        size_t j = i;
        while (j < s.size() && s[j] == ' ') ++j;
        if (j - i >= 2) out.push_back(j - i);
        i = j > i ? j : i + 1;
    }
    return out;
}

inline void ExpectLikeSource(std::string_view source, std::string_view text, const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(Placeholders(text), Placeholders(source)) << text;
    EXPECT_TRUE(RichTextBalanced(text)) << text;
    EXPECT_EQ(Tags(text), Tags(source)) << text;
    EXPECT_EQ(Count(text, "\n"), Count(source, "\n")) << text;
    EXPECT_EQ(BlankRuns(text), BlankRuns(source)) << text;
    for (std::string_view sym : {"♪", "♫", "•", "☰", "✕", "|", "↑↓", "←→", "🏆", "🏃", "🎉", "🎁", "👟", "🎧", "📂", "🔀"})
        EXPECT_EQ(Count(text, sym), Count(source, sym)) << sym << " in " << text;
}

// French sets "!", "?", ";" and a ":" that ends a word apart with a no-break space (not in "6:00" or
// inside a placeholder such as "{0:F1}"), so that the mark never starts a line of its own.
inline void ExpectFrenchSpacing(std::string_view text, const std::string& where) {
    constexpr std::string_view kNoBreak = "\u00A0";
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') ++depth;
        if (c == '}' && depth > 0) --depth;
        if (depth > 0 || i == 0 || (c != '!' && c != '?' && c != ';' && c != ':')) continue;
        const char before = text[i - 1];
        if (before == '!' || before == '?' || before == '.') continue;
        if (c == ':' && i + 1 < text.size() && text[i + 1] != ' ') continue;
        EXPECT_TRUE(text.substr(0, i).ends_with(kNoBreak)) << where << ": no no-break space before '" << c << "' in " << text;
    }
}

} // namespace jv::test
