/*
 * Converts records to JSON text and back and checks that values survive exactly, that absent keys
 * leave defaults alone, and that unusable text yields false with a default record. JV_JSON_RECORD
 * names the fields that ToJson and FromJson handle, and its order is the order of the keys in the
 * text. ParseJson is tested apart, as the untyped way in.
 */
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "platform/store/Json.h"

namespace jv {
namespace {

// The nonzero defaults let a test tell a key that was absent from one read as zero.
struct Medal {
    std::string id;
    int count = 1;
    float bestKm = 0.5f;
};
JV_JSON_RECORD(Medal, id, count, bestKm)

struct Record {
    int coachStage = 1;
    bool isProgramMode = true;
    float monthGoal = 20.0f;
    double total = 0.0;
    std::string runnerName = "Atleta";
    std::vector<std::string> medals;
    std::vector<Medal> earned;
    std::vector<float> splits;
};
JV_JSON_RECORD(Record, coachStage, isProgramMode, monthGoal, total, runnerName, medals, earned, splits)

} // namespace

TEST(Json, RecordsRoundTripWithKeysInFieldOrder) {
    Record r;
    r.coachStage = 4;
    r.isProgramMode = false;
    // Must print as 0.1, the short form that reads back to the same float, and not with the extra
    // digits it has as a double.
    r.monthGoal = 0.1f;
    r.total = 1.0 / 3.0;
    r.runnerName = "Zoë \"la\" \\ veloce\n{}";
    r.medals = {"m_first", "m_season_2"};
    r.earned = {{"a", 2, 1e-7f}, {"b", 3, -0.0f}};
    r.splits = {3.4e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()};

    const std::string text = ToJson(r);
    // rfind from position 0 is a prefix test. The prefix stops at 0.333, so the number of digits
    // written for total stays open.
    EXPECT_EQ(text.rfind("{\"coachStage\":4,\"isProgramMode\":false,\"monthGoal\":0.1,\"total\":0.333", 0), 0u) << text;

    Record back;
    ASSERT_TRUE(FromJson(text, back)) << text;
    EXPECT_EQ(back.coachStage, 4);
    EXPECT_FALSE(back.isProgramMode);
    EXPECT_EQ(back.monthGoal, 0.1f);
    EXPECT_EQ(back.total, 1.0 / 3.0);
    EXPECT_EQ(back.runnerName, r.runnerName);
    EXPECT_EQ(back.medals, r.medals);
    ASSERT_EQ(back.earned.size(), 2u);
    EXPECT_EQ(back.earned[1].id, "b");
    EXPECT_EQ(back.earned[1].count, 3);
    EXPECT_EQ(back.earned[0].bestKm, 1e-7f);
    // -0.0f compares equal to 0.0f, so only the sign bit shows that it survived.
    EXPECT_TRUE(std::signbit(back.earned[1].bestKm));
    ASSERT_EQ(back.splits.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(std::bit_cast<uint32_t>(back.splits[i]), std::bit_cast<uint32_t>(r.splits[i]));
}

TEST(Json, MissingKeysKeepDefaults) {
    Record r;
    ASSERT_TRUE(FromJson(R"({"coachStage":3,"earned":[{"id":"x"}],"unknown":[1,2]})", r));
    EXPECT_EQ(r.coachStage, 3);
    EXPECT_TRUE(r.isProgramMode);
    EXPECT_EQ(r.monthGoal, 20.0f);
    EXPECT_EQ(r.runnerName, "Atleta");
    ASSERT_EQ(r.earned.size(), 1u);
    EXPECT_EQ(r.earned[0].count, 1);  // a nested record keeps its own defaults too
    EXPECT_EQ(r.earned[0].bestKm, 0.5f);

    ASSERT_TRUE(FromJson(R"({"coachStage":2.0,"monthGoal":7})", r));  // whole numbers read either way
    EXPECT_EQ(r.coachStage, 2);
    EXPECT_EQ(r.monthGoal, 7.0f);
}

TEST(Json, UnreadableTextGivesAFreshRecordAndFalse) {
    // Besides broken syntax, the list holds valid JSON of the wrong shape: a top level that is no
    // object, numbers an int cannot hold (3.5, 1e20), 1e300, which fits a double but not a float,
    // and a wrong type deep inside a nested record.
    const char* bad[] = {
        "",
        "not json",
        R"({"coachStage":3,)",
        R"([1,2])",
        R"("text")",
        R"({"coachStage":"3"})",
        R"({"coachStage":3.5})",
        R"({"coachStage":1e20})",
        R"({"isProgramMode":1})",
        R"({"runnerName":5})",
        R"({"monthGoal":1e300})",
        R"({"medals":"m_first"})",
        R"({"medals":[1]})",
        R"({"earned":[{"count":"many"}]})",
        R"({"earned":[5]})",
        R"({"medals":null})",
    };
    for (const char* text : bad) {
        Record r;
        // Stale values are planted first, so a failed read must actively reset the record:
        // coachStage ends at its default 1, not at 9 or at a 3 read before the error.
        r.coachStage = 9;
        r.medals = {"stale"};
        EXPECT_FALSE(FromJson(text, r)) << text;
        EXPECT_EQ(r.coachStage, 1) << text;
        EXPECT_TRUE(r.medals.empty()) << text;
    }
}

TEST(Json, ParseJsonNeverThrows) {
    EXPECT_FALSE(ParseJson("{\"a\":"));
    EXPECT_FALSE(ParseJson("\"\xff\""));  // invalid UTF-8
    // Nesting this deep could exhaust the stack of a recursive parser; it has to come back as an
    // ordinary failure.
    EXPECT_FALSE(ParseJson(std::string(100000, '[')));
    auto j = ParseJson(R"({"langs":[{"langCode":"it"}]})");
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["langs"][0]["langCode"], "it");
}

} // namespace jv
