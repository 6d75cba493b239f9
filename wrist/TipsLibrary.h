#pragma once
// The fitness tips of the side deck's tips pages: the current language's tips, in an order fixed by a
// seed drawn once per installation, handed out one at a time from a cursor stored per language. Every tip
// is seen once before any repeats, and each language resumes where it stopped.
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Statics.h"

namespace jv {

class TipsLibrary {
public:
    struct Tip {
        std::string category; // lower case
        std::string text;
        bool operator==(const Tip&) const = default;
    };

    static constexpr const char* SeedKey = "HLM_TIP_SEED";
    static constexpr const char* CursorKeyPrefix = "HLM_TIP_CURSOR_";

    // Loads the tips unless they are loaded for the current language already.
    static void Init();
    static void Preload() { Init(); }
    static int Count();
    // The tip at the cursor; the cursor moves on and is stored. The empty tip when there are none.
    static Tip Next();
    // The translated label of a category and its colour ("#RRGGBB").
    static std::string CategoryLabel(std::string_view category, std::string& colorHex);
    // "HLM_TIP_CURSOR_" + the loaded language's code.
    static std::string CursorKey();
    // One language's tips: the resource "Tips/tips_" + code, else the built-in copy (with a warning).
    static std::vector<Tip> Load(std::string_view code);
    // The tips text format: one "category|text" a line, "#" comments and blank lines skipped.
    static std::vector<Tip> ParseText(std::string_view text);
    // The seeded order: a Fisher-Yates pass of 0..n-1 drawn from a generator seeded with seed alone.
    static std::vector<int> Shuffle(int n, int seed);

    // Read-only views for hosts and tests.
    static int Cursor() { return s_cursor; }
    static const std::string& LoadedCode() { return s_code.get(); }

private:
    static inline EngineStatic<std::vector<Tip>> s_tips;
    static inline EngineStatic<std::vector<int>> s_order;
    static inline EngineStatic<int> s_cursor{0};
    static inline EngineStatic<std::string> s_code;
    static inline EngineStatic<bool> s_loaded{false};
};

// The tips texts built into the game, one per language code; nullptr for any other code.
class TipsEmbedded {
public:
    static const char* Get(std::string_view code);
};

} // namespace jv
