/*
 * Folds a flat table of constant rows into one entry per key, with an index from key to entry. The
 * first lookup of any kind builds the bank through Get, and later ones share it. Find and For both
 * go through FindEntry, so an unknown key is handled in one place.
 */
#include "coach/CoachPhrases.h"

#include <memory>
#include <unordered_map>

#include "platform/scene/Statics.h"

namespace jv {
namespace {

struct Row {
    std::string_view key;
    int lang;
    int variant;
    std::string_view text;
};

constexpr Row kRows[] = {
#include "coach/CoachPhrasesData.inc"
};

constexpr int kEnglish = 1;

struct Built {
    // The index holds positions, not pointers, because entries moves its elements as it grows.
    std::vector<CoachPhrases::Entry> entries;
    std::unordered_map<std::string_view, size_t> index;
};

// Built from constant rows, so every engine builds the same bank; kept per engine like every static.
EngineStatic<std::shared_ptr<const Built>> s_bank;

const Built& Get() {
    if (!s_bank.get()) {
        auto b = std::make_shared<Built>();
        for (const Row& r : kRows) {
            auto [it, fresh] = b->index.try_emplace(r.key, b->entries.size());
            if (fresh) b->entries.push_back({r.key, {}});
            std::vector<std::string_view>& list = b->entries[it->second].texts[static_cast<size_t>(r.lang)];
            // Rows may list variants in any order: variant 2 arriving first makes three slots, the
            // first two empty until their rows come.
            if (static_cast<int>(list.size()) <= r.variant) list.resize(static_cast<size_t>(r.variant) + 1);
            list[static_cast<size_t>(r.variant)] = r.text;
        }
        s_bank = std::shared_ptr<const Built>(std::move(b));
    }
    return *s_bank.get();
}

} // namespace

const std::vector<CoachPhrases::Entry>& CoachPhrases::Bank() { return Get().entries; }

const CoachPhrases::Entry* CoachPhrases::FindEntry(std::string_view key) {
    const Built& b = Get();
    auto it = b.index.find(key);
    return it == b.index.end() ? nullptr : &b.entries[it->second];
}

const CoachPhrases::Texts* CoachPhrases::Find(std::string_view key) {
    const Entry* e = FindEntry(key);
    return e ? &e->texts : nullptr;
}

const std::vector<std::string_view>& CoachPhrases::For(std::string_view key, int lang) {
    static const std::vector<std::string_view> kNone;
    const Texts* t = Find(key);
    if (!t) return kNone;
    // A lang of -1 or 6, or one without texts, falls through to English.
    if (lang >= 0 && lang < kLanguages && !(*t)[static_cast<size_t>(lang)].empty())
        return (*t)[static_cast<size_t>(lang)];
    return (*t)[kEnglish];
}

} // namespace jv
