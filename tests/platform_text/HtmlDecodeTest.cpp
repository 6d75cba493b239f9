/*
 * Runs HtmlDecode over short inputs and compares whole strings, first for the forms a reference
 * can take and then for the breadth of the named ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/HtmlDecode.h"

namespace jv {
namespace {

TEST(HtmlDecode, DecodesEachReferenceFormOnce) {
    // Code zero, surrogates and values above 10FFFF become the replacement character, and the
    // twenty-digit number must not wrap round into a valid code. A reference that is unknown or
    // lacks its semicolon stays as written.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Caf&eacute; &amp; bar", "Café & bar"},
        {"&lt;b&gt;", "<b>"},
        {"&apos;quoted&quot;", "'quoted\""},
        {"&Agrave;&agrave;&szlig;&euro;&hellip;&nbsp;", "Ààß€…\u00A0"},
        {"&#233;&#x45;&#X1F3C3;", "éE🏃"},
        {"&amp;lt;", "&lt;"},          // one pass only
        {"&amp;amp;", "&amp;"},
        {"&#0;|&#xD800;|&#xDFFF;|&#x110000;|&#99999999999999999999;", "\uFFFD|\uFFFD|\uFFFD|\uFFFD|\uFFFD"},
        {"&#xD7FF;|&#xE000;|&#x10FFFF;|&#1;", "\uD7FF|\uE000|\U0010FFFF|\x01"},
        {"&unknown; &EACUTE; &eacute &#x; &#12a; &; &", "&unknown; &EACUTE; &eacute &#x; &#12a; &; &"},
        {"a & b && c;", "a & b && c;"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HtmlDecode(c.in), c.out) << c.in;
}

TEST(HtmlDecode, NamedEntitiesAreCaseSensitiveAndComplete) {
    EXPECT_EQ(HtmlDecode("&Eacute;&eacute;&Dagger;&dagger;"), "Éé‡†");
    // The Greek, mathematical and special groups of HTML 4.
    EXPECT_EQ(HtmlDecode("&Omega;&thetasym;&forall;&lArr;&spades;&zwj;&rsaquo;&yuml;&Yuml;"),
              "Ωϑ∀⇐♠\u200D›ÿŸ");
}

} // namespace
} // namespace jv
