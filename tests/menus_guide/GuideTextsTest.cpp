// The guide's six-language texts: complete records, the language fallbacks and the marks the panel relies on.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "menus/OnboardingSafetyScreen.h"

namespace jv {
namespace {

using Data = OnboardingSafetyScreen::LocalizedScreenData;

// Checks the guide's texts against literal UTF-8 bytes and against one another. Fields lays one
// record out as sixteen string views so that a loop can look at each slot for missing text, and
// StartsWith tests the opening mark of a title or body. The views copy no characters, so the text
// has to outlive the array. The tests then go from shape, to exact wording for chosen languages,
// to what an index outside 0 to 5 falls back to.
std::array<std::string_view, 16> Fields(const Data& d) {
    return {d.Title,         d.Sub,          d.RunTitle,      d.RunBody,       d.AnimCaption, d.CtrlTitle,
            d.CtrlBody,      d.SafeTitle,    d.SafeBody,      d.ModeProgTitle, d.ModeProgBody, d.ModeFreeTitle,
            d.ModeFreeBody,  d.ModePacerTitle, d.ModePacerBody, d.Hint};
}

// substr cuts its count down to what s holds, so a text shorter than the prefix compares unequal
// instead of being read past its end: "ab" against "abc" is false.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

TEST(GuideTexts, EveryLanguageHasItsSixteenFieldsInOrder) {
    for (int lang = 0; lang < 6; ++lang) {
        SCOPED_TRACE(lang);
        const Data d = OnboardingSafetyScreen::GetLocalizedData(lang);
        for (std::string_view f : Fields(d)) EXPECT_FALSE(f.empty());
        EXPECT_EQ(d.Title, "JORVANE");
        // Each card title starts with its mark, each body with a bold bullet heading: a field moved to
        // another slot shows up here.
        EXPECT_TRUE(StartsWith(d.RunTitle, "\xF0\x9F\x8F\x83 ")) << d.RunTitle;     // runner
        EXPECT_TRUE(StartsWith(d.AnimCaption, "\xF0\x9F\x8F\x83 ")) << d.AnimCaption;
        EXPECT_TRUE(StartsWith(d.CtrlTitle, "\xF0\x9F\x8E\xAE ")) << d.CtrlTitle;   // game pad
        // The warning sign keeps its emoji variation selector.
        EXPECT_TRUE(StartsWith(d.SafeTitle, "\xE2\x9A\xA0\xEF\xB8\x8F ")) << d.SafeTitle;
        EXPECT_TRUE(StartsWith(d.ModeProgTitle, "\xF0\x9F\x8F\x86 ")) << d.ModeProgTitle; // trophy
        EXPECT_TRUE(StartsWith(d.ModeFreeTitle, "\xF0\x9F\x8F\x83 ")) << d.ModeFreeTitle;
        EXPECT_TRUE(StartsWith(d.ModePacerTitle, "\xE2\x9A\xA1 ")) << d.ModePacerTitle; // high voltage
        for (std::string_view body : {d.RunBody, d.CtrlBody, d.SafeBody, d.ModeProgBody, d.ModeFreeBody, d.ModePacerBody}) {
            EXPECT_TRUE(StartsWith(body, "<b>\xE2\x80\xA2 ")) << body;
            // The first search wants a real newline followed by two blanks; the next one looks for
            // a backslash and the letter n as two characters, which the panel would show as text.
            EXPECT_NE(body.find("\n  "), std::string_view::npos) << "real line breaks with the two-blank indent";
            EXPECT_EQ(body.find("\\n"), std::string_view::npos) << "an escaped line break";
        }
        // Comparing the position with 0 asks for the heading at the very start: a heading further
        // in gives a larger number and a missing one gives npos, and both fail.
        EXPECT_EQ(d.ModePacerBody.find("<b>\xE2\x80\xA2 \xE2\x9A\xA1 Pacer 10 km/h:</b>\n  "), 0u);
    }
}

TEST(GuideTexts, LanguagesAreTheirOwn) {
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedData(0).Sub, "BENVENUTO \xE2\x80\xA2 GUIDA RAPIDA, CONTROLLI & MODALIT\xC3\x80 DI CORSA");
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedData(1).RunTitle, "\xF0\x9F\x8F\x83 HOW TO RUN");
    // The whole body is held to the byte: paragraphs are parted by one blank line, and the last
    // one has no line break after it.
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedData(1).RunBody,
              "<b>\xE2\x80\xA2 Run in place:</b>\n  Lift your feet running in place at a natural rhythm.\n\n"
              "<b>\xE2\x80\xA2 Arm swing:</b>\n  Swing arms back & forth; sensors track your cadence.\n\n"
              "<b>\xE2\x80\xA2 Steering direction:</b>\n  Simply look where you want to run; athlete follows.\n\n"
              "<b>\xE2\x80\xA2 Dynamic pace:</b>\n  The faster you swing & step, the faster you run!");
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedData(2).ModeFreeTitle, "\xF0\x9F\x8F\x83 CARRERA LIBRE");
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedData(3).SafeTitle, "\xE2\x9A\xA0\xEF\xB8\x8F SANT\xC3\x89, MUSIQUE & INFOS");
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedData(4).RunTitle, "\xF0\x9F\x8F\x83 SO L\xC3\x84UFST DU");
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedData(5).ModeProgTitle, "\xF0\x9F\x8F\x86 PROGRAMA COACH");
    // b starts one above a, so each pair is compared once and no language with itself: 5+4+3+2+1 =
    // 15 comparisons.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_NE(OnboardingSafetyScreen::GetLocalizedData(a).RunBody, OnboardingSafetyScreen::GetLocalizedData(b).RunBody)
                << a << " " << b;
}

TEST(GuideTexts, HintsSayWhatEachLanguageSays) {
    const std::string_view arrows = "Frecce [<] [>] per sfogliare", auto10 = "Auto-scrolls in 10s";
    for (int lang = 0; lang < 6; ++lang) {
        SCOPED_TRACE(lang);
        // The view is read after this statement ends, so the text must live longer than any
        // temporary record the call returns.
        const std::string_view hint = OnboardingSafetyScreen::GetLocalizedData(lang).Hint;
        // Comparing two truth values covers both directions at once: the phrase has to be in the
        // hint of language 0 and absent from the other five.
        EXPECT_EQ(hint.find(arrows) != std::string_view::npos, lang == 0) << hint;
        EXPECT_EQ(hint.find(auto10) != std::string_view::npos, lang == 1) << hint;
        // The others end after the instruction to enter.
        if (lang >= 2) EXPECT_EQ(hint.find("\xE2\x80\xA2"), std::string_view::npos) << hint;
    }
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedData(1).Hint,
              "Point & click green button (or press A / Trigger / Pinch) to enter  \xE2\x80\xA2  Auto-scrolls in 10s");
}

// Records and buttons fall back to Italian, the page indicator to English.
TEST(GuideTexts, LanguageIndexMapping) {
    // Each row gives the index asked for, then the index whose record and whose page label it must
    // match. The bad inputs are one past the end, one below zero and one far out; 6, for example,
    // gives record 0 but page label 1.
    const struct {
        int lang, record, indicator;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 0, 1}, {-1, 0, 1}, {99, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // Both sides come from the functions under test, so this proves the mapping whatever the
        // wording; the literals after the loop tie some indices to actual text.
        EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedData(c.lang).Sub, OnboardingSafetyScreen::GetLocalizedData(c.record).Sub);
        EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedConfirmBtn(c.lang), OnboardingSafetyScreen::GetLocalizedConfirmBtn(c.record));
        EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedSkipLabel(c.lang), OnboardingSafetyScreen::GetLocalizedSkipLabel(c.record));
        for (int page = 0; page < 2; ++page)
            EXPECT_EQ(OnboardingSafetyScreen::GetPageLabel(c.lang, page), OnboardingSafetyScreen::GetPageLabel(c.indicator, page));
    }
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedConfirmBtn(0), "> VAI AL MENU DI GIOCO <");
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedConfirmBtn(1), "> ENTER GAME MENU <");
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedSkipLabel(1), "Skip intro screens next time (open menu directly)");
    // Pages count from 0 while the label counts from 1, and the filled circle stands at the place
    // of the current page.
    EXPECT_EQ(OnboardingSafetyScreen::GetPageLabel(1, 0), "[ \xE2\x97\x8F \xE2\x97\x8B ] CONTROLS & SAFETY (1/2)");
    EXPECT_EQ(OnboardingSafetyScreen::GetPageLabel(1, 1), "[ \xE2\x97\x8B \xE2\x97\x8F ] WORKOUT MODES (2/2)");
    EXPECT_EQ(OnboardingSafetyScreen::GetPageLabel(4, 1), "[ \xE2\x97\x8B \xE2\x97\x8F ] TRAINING-MODI (2/2)");
    // A hex escape takes in every hex digit that follows, and the c of "crans" is one. Splitting
    // the literal ends the escape after A9; joined up, the bytes would be wrong or the code would
    // not compile.
    EXPECT_EQ(OnboardingSafetyScreen::GetLocalizedSkipLabel(3),
              "Passer les \xC3\xA9" "crans d'introduction la prochaine fois (ouvrir le menu directement)");
}

} // namespace
} // namespace jv
