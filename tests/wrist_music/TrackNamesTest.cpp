#include <gtest/gtest.h>

#include <string>

#include "wrist/QuestWebRadioPlayer.h"
#include "wrist/WorkoutTrackSet.h"

namespace jv {
namespace {

using P = QuestWebRadioPlayer;

TEST(TrackNames, CleanTitleDropsOnlyTheNumberPrefix) {
    struct Case {
        const char* name;
        const char* clean;
    } cases[] = {
        {"01 - X", "X"},                    // six characters: the prefix goes
        {"01 -X", "01 -X"},                 // no second space: kept
        {" 01 - ", "01 -"},                 // not led by the digits: only trimmed
        {"01 - ", "01 -"},                  // exactly five characters: only trimmed
        {"", "Track"},
        {"07 - Blue Hour - Orla Finch", "Blue Hour - Orla Finch"},
        {"1A - Title", "1A - Title"},
        {"  Tessa Rune - Open Road  ", "Tessa Rune - Open Road"},
    };
    for (const Case& c : cases) EXPECT_EQ(P::FormatCleanTrackTitle(c.name), c.clean) << c.name;
}

TEST(TrackNames, ArtistAndTitleKeys) {
    struct Case {
        const char* name;
        const char* artist;
        const char* title;
    } cases[] = {
        {"Tessa Rune - Open Road", "TESSA RUNE", "Open Road"},           // the leading artist
        {"tessa rune - Night Interval", "TESSA RUNE", "Night Interval"}, // ignoring case
        {"Neon/Tide - Pacer Heart", "NEONTIDE", "Pacer Heart"},          // the band with its slash
        {"NeonTide - Last Kilometre", "NEONTIDE", "Last Kilometre"},     // and without
        {"Neon/Tide Live - Encore", "NEONTIDE LIVE", "Encore"},          // a prefix is enough
        {"04 - City Lights - Nova Pulse feat. Ilsa Grey", "NOVA PULSE", "Nova Pulse feat. Ilsa Grey"},
        {"02 - Asphalt - Kite Harbor", "KITE HARBOR", "Kite Harbor"},    // a trailing artist
        {"Song - Kite Harbor & Marlo Vance", "KITE HARBOR", "Kite Harbor & Marlo Vance"}, // table order
        {"07 - Blue Hour - Orla Finch", "BLUE HOUR", "Orla Finch"},      // otherwise the front
        {"Single", "", "Single"},                                        // no separator
        {" - Tail", "", "- Tail"},                                       // separator at the start
        {"Front - ", "", "Front -"},                                     // nothing after the last separator
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::ExtractArtistKey(c.name), c.artist) << c.name;
        EXPECT_EQ(P::ExtractTitleKey(c.name), c.title) << c.name;
    }
}

TEST(TrackNames, Similarity) {
    struct Case {
        const char* a;
        const char* b;
        bool similar;
    } cases[] = {
        {"", "", false},
        {"X", "", false},
        {"Open Road", "OPEN ROAD", true},
        {"01 - Stride On - Nova Pulse", "04 - City Lights - Nova Pulse feat. Ilsa Grey", true},
        {"Neon/Tide - Pacer Heart", "NeonTide - Last Kilometre", true},
        {"02 - Asphalt - Kite Harbor", "03 - Second Wind - Marlo Vance", false},
        {"Morning_Glory", "Glory-Days", true},   // a shared title word of more than three letters
        {"Big Sun", "Sun Big", false},           // words of three letters do not count
        {"Tessa Rune - Open Road", "02 - Asphalt - Kite Harbor", false},
    };
    for (const Case& c : cases) EXPECT_EQ(P::AreTracksSimilar(c.a, c.b), c.similar) << c.a << " / " << c.b;
}

TEST(TrackNames, ShortLabels) {
    struct Case {
        const char* name;
        const char* label;
    } cases[] = {
        {"03 - Second Wind - Marlo Vance", "♪ SECOND WIND"}, // 11 characters: whole
        {"Tessa Rune - Night Interval", "♪ NIGHT INTER"},   // the back for the leading artist, cut to 11
        {"Neon/Tide - Pacer Heart", "♪ PACER HEART"},
        {"NeonTide - Last Kilometre", "♪ LAST KILOME"},
        {"Harbour Run X", "♪ HARBOUR RUN"},                 // 12: cut to 11
        {"Run Forest Run", "♪ RUN FOREST"},                 // the cut leaves a space at the end: trimmed
        {"Città di notte", "♪ CITTÀ DI NO"},               // letters counted, not bytes
        {"Ünïcødé ñàmé long", "♪ ÜNÏCØDÉ ÑÀM"},
    };
    for (const Case& c : cases) EXPECT_EQ(P::FormatShortTrackLabel(c.name), c.label) << c.name;
}

TEST(TrackNames, PlainFileNamesOnly) {
    struct Case {
        std::string name;
        bool plain;
    } cases[] = {
        {"march_2027", true}, {"Corsa di Marzo", true}, {"", false},  {"../x", false},     {"a/b", false},
        {"a\\b", false},      {"..", false},            {"x..y", false}, {"tab\there", false}, {std::string("nul\0x", 5), false},
        {"\xff\xfe", false},
    };
    for (const Case& c : cases) EXPECT_EQ(P::IsPlainFileName(c.name), c.plain) << c.name;
}

TEST(TrackNames, TheShippedTracksFollowTheLayouts) {
    int leading = 0, trailing = 0;
    for (const WorkoutTrackSet::Track& t : WorkoutTrackSet::Tracks) {
        const std::string key = P::ExtractArtistKey(t.name);
        EXPECT_FALSE(key.empty()) << t.name;
        if (key == "TESSA RUNE" || key == "NEONTIDE") ++leading;
        for (std::string_view a : WorkoutTrackSet::TrailingArtists)
            if (key == P::ExtractArtistKey(std::string("X - ") + std::string(a))) ++trailing;
        EXPECT_NE(P::FormatShortTrackLabel(t.name), "♪ ") << t.name;
    }
    EXPECT_EQ(leading, 4);
    EXPECT_EQ(trailing, 6);
}

} // namespace
} // namespace jv
