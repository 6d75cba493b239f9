#pragma once
// Regular expressions on PCRE2, always UTF with Unicode properties (\s, \w and caseless matching know
// Unicode). A pattern is compiled once (JIT where the machine has it) and may be matched from many
// threads at once; each match gets its own match data. Every match runs under a match limit and a depth
// limit, so hostile text costs bounded work: a match that hits one reports LimitHit rather than running on.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace jv {

class Regex {
public:
    enum Options : uint32_t {
        None = 0,
        IgnoreCase = 1u << 0,
        DotAll = 1u << 1,    // "." also matches line ends
        Multiline = 1u << 2, // "^" and "$" at every line
    };

    struct Limits {
        uint32_t match = 2'000'000; // backtracking steps of one search
        uint32_t depth = 10'000;    // nested backtracking (interpreter only)
    };

    enum class Result { Match, NoMatch, LimitHit, Error };

    // Up to kMaxGroups capture groups are reported; offsets are byte offsets into the searched text.
    static constexpr int kMaxGroups = 9;
    struct Match {
        Result result = Result::NoMatch;
        size_t start = 0, end = 0;
        size_t groupStart[kMaxGroups + 1] = {};
        size_t groupEnd[kMaxGroups + 1] = {};
        bool groupSet[kMaxGroups + 1] = {};
        explicit operator bool() const { return result == Result::Match; }
        // Group g (0 = the whole match) of `text`, "" when it did not take part.
        std::string_view Group(std::string_view text, int g) const;
    };

    Regex(std::string_view pattern, uint32_t options = None);
    Regex(std::string_view pattern, uint32_t options, Limits limits);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // False (with the compiler's message) when the pattern did not compile; every search then gives Error.
    bool valid() const { return code_ != nullptr; }
    const std::string& error() const { return error_; }
    bool jit() const { return jit_; }

    // The first match starting at or after byte `start`.
    Match Search(std::string_view text, size_t start = 0) const;

    // Every non-overlapping match replaced by `replacement` (taken literally). On a limit hit the rest of
    // the text is kept as it is and `limitHit` (when given) is set.
    std::string ReplaceAll(std::string_view text, std::string_view replacement, bool* limitHit = nullptr) const;

private:
    void Compile(std::string_view pattern, uint32_t options);
    void* code_ = nullptr; // pcre2_code_8
    Limits limits_;
    bool jit_ = false;
    std::string error_;
};

} // namespace jv
