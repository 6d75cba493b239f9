/*
 * Checks how tips are parsed, shuffled, remembered and translated. The plain tests cover the pure
 * functions and the six source files, while TipsTest runs the library in an engine on a private
 * copy of those files. ParseText turns a language's text into tips, Shuffle turns the stored seed
 * into an order of line indexes, and Next() walks that order with a cursor kept per language.
 * Seed, cursors and language choice live in Prefs, so tests store them before the library's first
 * use, and Language() starts a new engine to have them read again.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Loc.h"
#include "platform/scene/Random.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"
#include "support/EngineFixture.h"
#include "wrist/TipsLibrary.h"

namespace jv {

// Sits in jv rather than the unnamed namespace because GoogleTest finds it by argument-dependent
// lookup on Tip. With it, a failed comparison prints the category and text.
void PrintTo(const TipsLibrary::Tip& t, std::ostream* os) { *os << "{\"" << t.category << "\", \"" << t.text << "\"}"; }

namespace {

using Tip = TipsLibrary::Tip;

// Listed in the order of the numbers Language() takes: 0 is it, 1 is en, 4 is de.
const char* const kCodes[] = {"it", "en", "es", "fr", "de", "pt"};

// Binary mode keeps the line ends as they are on disk, which the exact comparison with the
// built-in copy depends on. A file that can't be opened reads as an empty string.
std::string ReadSourceTips(const std::string& code) {
    std::ifstream in(std::string(JV_SOURCE_DIR) + "/resources/Tips/tips_" + code + ".txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first bar splits a line, both halves are trimmed and the category is lowercased, accents
// included. A line with either half empty yields no tip, so "|x" and "x|" are both dropped.
TEST(TipsParse, LineFormat) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Tip> expect;
    } cases[] = {
        {"spaces and case", "  RUN | text  ", {{"run", "text"}}},
        {"bar first or last", "|x\nx|\n|", {}},
        {"comment", "# run|not a tip\n#x", {}},
        {"second bar stays in the text", "a|b|c", {{"a", "b|c"}}},
        {"CRLF and LF", "run|one\r\nfood|two\nwater|three\r\n", {{"run", "one"}, {"food", "two"}, {"water", "three"}}},
        {"blank lines", "\n\n   \r\nsleep|deep\n\n", {{"sleep", "deep"}}},
        {"no bar", "just words", {}},
        {"accented category", "CURIOSITÀ|x", {{"curiosità", "x"}}},
        {"indented comment", "   # still a comment|x", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TipsLibrary::ParseText(c.text), c.expect) << c.what;
}

// The result must depend on count and seed alone, since only the seed is stored and the order is
// rebuilt from it at each start.
TEST(TipsShuffle, OneSeedOneOrder) {
    const std::vector<int> a = TipsLibrary::Shuffle(400, 12345);
    EXPECT_EQ(a, TipsLibrary::Shuffle(400, 12345));
    EXPECT_NE(a, TipsLibrary::Shuffle(400, 12346));
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    // Once sorted, the order must read 0 to 399, which proves that no index is missing or
    // repeated.
    for (int i = 0; i < 400; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
    int moved = 0;
    for (int i = 0; i < 400; ++i) moved += a[static_cast<size_t>(i)] != i;
    // A random permutation leaves about one element in place on average, so 350 of 400 is a loose
    // bound. The fixed seed keeps the result the same on every run.
    EXPECT_GT(moved, 350);
    EXPECT_TRUE(TipsLibrary::Shuffle(0, 5).empty());
    EXPECT_EQ(TipsLibrary::Shuffle(1, 5), std::vector<int>{0});
    // The shared generator is not drawn from.
    Random::InitState(99);
    // The value that follows seed 99 is noted, then the generator is reseeded and the shuffle run.
    // A draw made inside Shuffle would move the sequence on and change the next value.
    const float next = Random::value();
    Random::InitState(99);
    TipsLibrary::Shuffle(400, 7);
    EXPECT_EQ(Random::value(), next);
}

// A fresh engine per language, with the store and the resources folder kept between them.
class TipsTest : public test::EngineTest {
protected:
    // Copies the six source files into the test's own folder, so that a test can delete or
    // overwrite one without touching the source tree. The resources path is set before Language(1)
    // starts the English engine in which each test begins.
    void SetUp() override {
        EngineTest::SetUp();
        resources = dataDir.path() / "res";
        std::filesystem::create_directories(resources / "Tips");
        std::ofstream(resources / ".jorvane-resources").put('\n');
        for (const char* code : kCodes) WriteResource(code, ReadSourceTips(code));
        Paths::SetResourcesPath(resources);
        Language(1);
    }
    // The path overrides outlive the fixture object, so they are dropped here to keep later tests
    // from inheriting this folder.
    void TearDown() override {
        EngineTest::TearDown();
        Paths::ResetOverrides();
    }
    // Opening the stream truncates the file, so a second write replaces the text, and an empty
    // text leaves a file that exists but holds no tips.
    void WriteResource(const std::string& code, const std::string& text) {
        std::ofstream(resources / "Tips" / ("tips_" + code + ".txt"), std::ios::binary) << text;
    }
    void RemoveResource(const std::string& code) {
        std::filesystem::remove(resources / "Tips" / ("tips_" + code + ".txt"));
    }
    // Starts a new engine whose language is lang (0 Italian .. 5 Portuguese); stored values carry over.
    void Language(int lang) {
        // Saving comes first so that the stored values outlive the old engine. The old engine is
        // then destroyed before the new one is built, because assigning make_unique directly would
        // have both alive for a moment. The language can be set last because the tips are loaded
        // at first use, not when the engine starts.
        Prefs::Save();
        engine.reset();
        Paths::SetPersistentDataPath(dataDir.path());
        engine = std::make_unique<Engine>();
        Prefs::SetInt(Loc::kOverrideKey, lang);
    }
    std::filesystem::path resources;
};

TEST_F(TipsTest, EveryTipOnceThenTheSameOrderAgain) {
    LogCapture log;
    // This first use triggers the load, so the log capture has to exist already to see its
    // message.
    ASSERT_EQ(TipsLibrary::Count(), 400);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Consigli] Caricati 400 consigli (en)"));
    std::vector<Tip> first;
    std::set<std::string> seen;
    for (int i = 0; i < 400; ++i) {
        first.push_back(TipsLibrary::Next());
        seen.insert(first.back().text);
    }
    EXPECT_EQ(seen.size(), 400u);
    // The 400th tip moves the cursor from 399 back to 0 rather than to 400, so the next call
    // repeats first[0] and leaves 1.
    EXPECT_EQ(Prefs::GetInt("HLM_TIP_CURSOR_en"), 0);
    EXPECT_EQ(TipsLibrary::Next(), first[0]);
    EXPECT_EQ(Prefs::GetInt("HLM_TIP_CURSOR_en"), 1);
    EXPECT_EQ(TipsLibrary::CursorKey(), "HLM_TIP_CURSOR_en");

    // The next start resumes at the stored cursor, in the same order.
    Language(1);
    EXPECT_EQ(TipsLibrary::Next(), first[1]);
    EXPECT_EQ(TipsLibrary::Next(), first[2]);
}

TEST_F(TipsTest, EachLanguageKeepsItsOwnCursor) {
    Language(0);
    std::vector<Tip> it;
    for (int i = 0; i < 3; ++i) it.push_back(TipsLibrary::Next());
    EXPECT_EQ(Prefs::GetInt("HLM_TIP_CURSOR_it"), 3);
    const int seed = Prefs::GetInt(TipsLibrary::SeedKey);
    // Zero counts as no seed, so a drawn one must differ from it.
    ASSERT_NE(seed, 0);

    Language(4);
    std::vector<Tip> de;
    for (int i = 0; i < 2; ++i) de.push_back(TipsLibrary::Next());
    EXPECT_EQ(TipsLibrary::LoadedCode(), "de");
    EXPECT_EQ(Prefs::GetInt("HLM_TIP_CURSOR_it"), 3);
    EXPECT_EQ(Prefs::GetInt("HLM_TIP_CURSOR_de"), 2);
    // The seed is shared by all languages, and only the cursor has the language code in its key.
    EXPECT_EQ(Prefs::GetInt(TipsLibrary::SeedKey), seed);
    // The same order of lines: German's first tips are the same lines as Italian's, in their language.
    EXPECT_EQ(de[0].category, it[0].category);
    EXPECT_EQ(de[1].category, it[1].category);
    const std::vector<Tip> itLines = TipsLibrary::ParseText(ReadSourceTips("it"));
    const std::vector<Tip> deLines = TipsLibrary::ParseText(ReadSourceTips("de"));
    for (int k = 0; k < 2; ++k) {
        // Finds the file line of the Italian tip, then expects the German tip to come from the
        // same line. If the search fails, line ends at 400, and the check against the 400 German
        // lines stops the test before indexing.
        size_t line = 0;
        while (line < itLines.size() && !(itLines[line] == it[static_cast<size_t>(k)])) ++line;
        ASSERT_LT(line, deLines.size());
        EXPECT_EQ(de[static_cast<size_t>(k)], deLines[line]);
    }

    Language(0);
    // Italian resumes at cursor 3 with its fourth tip, unaffected by the two German tips shown in
    // between.
    EXPECT_NE(TipsLibrary::Next(), it[0]);
    EXPECT_EQ(Prefs::GetInt("HLM_TIP_CURSOR_it"), 4);
    Language(4);
    TipsLibrary::Next();
    EXPECT_EQ(Prefs::GetInt("HLM_TIP_CURSOR_de"), 3);
}

TEST_F(TipsTest, TheSeedIsDrawnOnceAndStored) {
    // A missing seed and a stored 0 must both lead to a fresh draw.
    for (bool storedZero : {false, true}) {
        SCOPED_TRACE(storedZero ? "stored 0" : "none stored");
        // This also deletes the language choice, so Language(1) has to follow it.
        Prefs::DeleteAll();
        Language(1);
        if (storedZero) Prefs::SetInt(TipsLibrary::SeedKey, 0);
        Random::InitState(4242);
        // Makes the same draw that Init() is expected to make from the same generator state. The
        // lower bound of 1 keeps the seed from being 0, which would be drawn again at the next
        // start.
        const int expected = Random::Range(1, INT_MAX);
        Random::InitState(4242);
        TipsLibrary::Init();
        EXPECT_EQ(Prefs::GetInt(TipsLibrary::SeedKey), expected);
        EXPECT_GE(expected, 1);
    }
    // With a stored seed the shared generator is left alone.
    Language(1);
    Prefs::SetInt(TipsLibrary::SeedKey, 777);
    Random::InitState(31);
    const float next = Random::value();
    Random::InitState(31);
    const Tip first = TipsLibrary::Next();
    EXPECT_EQ(Random::value(), next);
    EXPECT_EQ(Prefs::GetInt(TipsLibrary::SeedKey), 777);
    const std::vector<Tip> lines = TipsLibrary::ParseText(ReadSourceTips("en"));
    // Entries of the order are line indexes, and the cursor is still 0 here, so the first tip is
    // the line named by entry 0.
    EXPECT_EQ(first, lines[static_cast<size_t>(TipsLibrary::Shuffle(400, 777)[0])]);
}

TEST_F(TipsTest, AStoredCursorOutOfRangeIsClamped) {
    Prefs::SetInt(TipsLibrary::SeedKey, 5);
    const std::vector<int> order = TipsLibrary::Shuffle(400, 5);
    const std::vector<Tip> lines = TipsLibrary::ParseText(ReadSourceTips("en"));
    Prefs::SetInt("HLM_TIP_CURSOR_en", 999);
    // 999 is clamped to 399, the last place in the order. Showing that tip then wraps the cursor
    // to 0.
    EXPECT_EQ(TipsLibrary::Next(), lines[static_cast<size_t>(order[399])]);
    EXPECT_EQ(Prefs::GetInt("HLM_TIP_CURSOR_en"), 0);
    Language(1);
    Prefs::SetInt("HLM_TIP_CURSOR_en", -4);
    // A negative cursor is clamped to 0, the start of the order.
    EXPECT_EQ(TipsLibrary::Next(), lines[static_cast<size_t>(order[0])]);
}

TEST_F(TipsTest, Fallbacks) {
    // No resource: the built-in copy, the same tips, with a warning.
    Prefs::SetInt(TipsLibrary::SeedKey, 9);
    const Tip fromResource = TipsLibrary::Next();
    Language(1);
    // Puts the cursor back to where fromResource was read, so that the same seed must give the
    // same tip from the built-in copy.
    Prefs::SetInt("HLM_TIP_CURSOR_en", 0);
    RemoveResource("en");
    {
        LogCapture log;
        EXPECT_EQ(TipsLibrary::Count(), 400);
        EXPECT_EQ(TipsLibrary::Next(), fromResource);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "Tips/tips_en"));
        EXPECT_TRUE(log.Contains(LogLevel::Info, "[Consigli] Caricati 400 consigli (en)"));
    }
    // An empty German resource: English tips under German's cursor key.
    WriteResource("en", ReadSourceTips("en"));
    WriteResource("de", "");
    Language(4);
    {
        LogCapture log;
        EXPECT_EQ(TipsLibrary::Count(), 400);
        const Tip t = TipsLibrary::Next();
        const std::vector<Tip> en = TipsLibrary::ParseText(ReadSourceTips("en"));
        EXPECT_NE(std::find(en.begin(), en.end(), t), en.end());
        EXPECT_EQ(TipsLibrary::CursorKey(), "HLM_TIP_CURSOR_de");
        EXPECT_EQ(Prefs::GetInt("HLM_TIP_CURSOR_de"), 1);
        // The 1 comes from the Next() call in the previous block.
        EXPECT_EQ(Prefs::GetInt("HLM_TIP_CURSOR_en"), 1); // English's own cursor is left as it was
        EXPECT_TRUE(log.Contains(LogLevel::Info, "[Consigli] Caricati 400 consigli (de)"));
    }
    // No text at all: nothing to show, with a warning.
    WriteResource("en", "# only a comment\n");
    Language(1);
    {
        LogCapture log;
        EXPECT_EQ(TipsLibrary::Count(), 0);
        EXPECT_EQ(TipsLibrary::Next(), (Tip{"", ""}));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Consigli]"));
        EXPECT_FALSE(log.Contains(LogLevel::Info, "[Consigli] Caricati"));
    }
    // A code without a built-in copy gives a null pointer, so callers must test it before reading
    // the text.
    EXPECT_EQ(TipsEmbedded::Get("nl"), nullptr);
    EXPECT_EQ(TipsEmbedded::Get(""), nullptr);
}

TEST_F(TipsTest, CategoryLabelsAndColours) {
    struct Case {
        const char* category;
        const char* label;
        const char* colour;
    } cases[] = {
        {"run", "RUNNING", "#4FC3F7"},      {"recovery", "RECOVERY", "#81C784"},   {"food", "NUTRITION", "#FF8A65"},
        {"water", "HYDRATION", "#64B5F6"},  {"train", "TRAINING", "#FFB74D"},      {"mind", "MIND", "#F48FB1"},
        {"sleep", "SLEEP", "#B39DDB"},      {"fact", "DID YOU KNOW?", "#FFD54F"},  {"xyz", "DID YOU KNOW?", "#FFD54F"},
        {"", "DID YOU KNOW?", "#FFD54F"},   {"RUN", "DID YOU KNOW?", "#FFD54F"},
    };
    // Unknown categories take the label and colour of "fact". Matching is case-sensitive, so "RUN"
    // counts as unknown here, while tips from ParseText arrive already in lower case.
    for (const Case& c : cases) {
        std::string colour;
        EXPECT_EQ(TipsLibrary::CategoryLabel(c.category, colour), c.label) << c.category;
        EXPECT_EQ(colour, c.colour) << c.category;
    }
    Language(0);
    std::string colour;
    // In Italian the label is its own translation key, so both the lookup and the literal must
    // match.
    EXPECT_EQ(TipsLibrary::CategoryLabel("fact", colour), Loc::T("CURIOSITÀ"));
    EXPECT_EQ(TipsLibrary::CategoryLabel("fact", colour), "CURIOSITÀ");
}

TEST(TipsData, SixFilesOfOneList) {
    // Each total is the sum over the batches below, such as run with 12 + 60 = 72, and the eight
    // together make 400.
    const std::map<std::string, int> totals = {{"run", 72},  {"train", 58}, {"recovery", 47}, {"food", 53},
                                               {"water", 30}, {"sleep", 30}, {"mind", 52},     {"fact", 58}};
    // Batch by batch: the categories each holds.
    const std::vector<std::map<std::string, int>> batches = {
        {{"run", 12}, {"train", 8}, {"recovery", 7}, {"food", 8}, {"water", 5}, {"sleep", 5}, {"mind", 7}, {"fact", 8}},
        {{"run", 60}, {"train", 50}},
        {{"recovery", 40}, {"food", 45}, {"water", 25}},
        {{"sleep", 25}, {"mind", 45}, {"fact", 50}},
    };
    std::vector<std::string> reference;
    for (const char* code : kCodes) {
        SCOPED_TRACE(code);
        const std::string text = ReadSourceTips(code);
        const std::vector<std::string_view> lines = Split(text, "\n");
        // 400 tips, 4 comments and one blank piece.
        EXPECT_EQ(lines.size(), 405u);
        std::vector<std::map<std::string, int>> found;
        std::map<std::string, int> counts;
        std::vector<std::string> sequence;
        std::set<std::string> texts;
        int comments = 0;
        for (std::string_view raw : lines) {
            std::string_view line = Trim(raw);
            if (line.empty()) continue;
            if (line[0] == '#') {
                ++comments;
                // Each comment opens a batch: the first because found is still empty, the later
                // ones by their count. Four comments therefore give four batches, and a comment
                // must precede the first tip because found.back() needs an entry.
                if (comments >= 2 || found.empty()) found.emplace_back();
                continue;
            }
            std::vector<Tip> tip = TipsLibrary::ParseText(line);
            ASSERT_EQ(tip.size(), 1u) << line;
            const std::string& t = tip[0].text;
            ++found.back()[tip[0].category];
            ++counts[tip[0].category];
            sequence.push_back(tip[0].category);
            EXPECT_TRUE(texts.insert(t).second) << "repeated: " << t;
            // Counts code points, not bytes, so that accented languages get the same limits:
            // "CURIOSITÀ" is 9 code points but 10 bytes in UTF-8.
            const size_t n = CodePointCount(t);
            EXPECT_GE(n, 30u) << t;
            EXPECT_LE(n, 140u) << t;
            // A stray second bar would still parse as part of the text, so it has to be looked for
            // here.
            EXPECT_EQ(t.find_first_of("<>|"), std::string::npos) << t;
        }
        EXPECT_EQ(comments, 4);
        EXPECT_EQ(sequence.size(), 400u);
        EXPECT_EQ(counts, totals);
        EXPECT_EQ(found, batches);
        // The first file sets the category sequence and the others must repeat it line by line.
        // One shuffled index can stand for the same tip in each language only while the files stay
        // aligned.
        if (reference.empty()) reference = sequence;
        EXPECT_EQ(sequence, reference);
        EXPECT_EQ(lines[0].substr(0, 2), "# ");
        // The built-in copy is the same text, with CRLF line ends.
        const char* embedded = TipsEmbedded::Get(code);
        ASSERT_NE(embedded, nullptr);
        // This assumes LF line ends in the source file, as an existing CRLF would turn into CR CR
        // LF and fail.
        EXPECT_EQ(std::string(embedded), Replace(text, "\n", "\r\n"));
        EXPECT_EQ(TipsLibrary::ParseText(embedded), TipsLibrary::ParseText(text));
    }
    // Kept in a named string because Split returns views, which must not outlive the text they
    // point into.
    const std::string en = ReadSourceTips("en");
    EXPECT_EQ(Split(en, "\n")[0],
              "# Format: CATEGORY|text  (run, train, recovery, food, water, sleep, mind, fact). Lines starting with # "
              "are ignored.");
    // Each row is searched for with a line break on both sides, so only a whole line matches.
    for (const char* row : {"run|A cadence of around 170-180 steps per minute reduces the impact on knees and ankles.",
                            "train|The 10% rule: increase your weekly distance by no more than 10% to avoid injuries.",
                            "recovery|After running, 5 minutes of walking help your heart settle down gradually.",
                            "fact|While running, each footstrike can carry a load of 2-3 times your body weight."})
        EXPECT_NE(en.find(std::string("\n") + row + "\n"), std::string::npos) << row;
}

} // namespace
} // namespace jv
