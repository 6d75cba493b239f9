#pragma once
// The coach's vocabulary: short spoken lines in six languages, keyed by what they are for ("goal",
// "milestone_km", ...). Each key holds the same number of variants in every language, variant i being the
// same line everywhere, with the same {0}/{1} placeholders. Built once on first use; never changes.
//
//   const CoachPhrases::Texts* t = CoachPhrases::Find("goal");   // null for a key the bank lacks
//   std::string_view line = (*t)[1][0];                          // English, variant 0
#include <array>
#include <string_view>
#include <vector>

namespace jv {

class CoachPhrases {
public:
    static constexpr int kLanguages = 6;
    // One list of variants per language, in the order of Loc::Lang.
    using Texts = std::array<std::vector<std::string_view>, kLanguages>;
    struct Entry {
        std::string_view key;
        Texts texts;
    };

    // Every key, in the bank's order.
    static const std::vector<Entry>& Bank();
    static const Texts* Find(std::string_view key);
    // The bank's own entry (its key lives as long as the program); null for an unknown key.
    static const Entry* FindEntry(std::string_view key);
    // The key's texts in language lang, English when that language has none; empty for an unknown key.
    static const std::vector<std::string_view>& For(std::string_view key, int lang);
};

} // namespace jv
