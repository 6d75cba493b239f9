/*
 * Wraps PCRE2 so that a pattern is compiled once and only read while searching. Compile keeps
 * either the compiled code or an error text. Search hands the code to Run, which makes match data
 * and a limit context for that one call and turns PCRE2's return code into a Match. ReplaceAll is
 * a loop of Search calls that copies the text between matches. The code sits behind an untyped
 * pointer that Code casts back, and the destructor frees it.
 */
#include "platform/text/Regex.h"

#include "platform/text/Utf8.h"

// Must stand before the include: it makes the unsuffixed PCRE2 names mean the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace jv {
namespace {

pcre2_code* Code(void* p) { return static_cast<pcre2_code*>(p); }

// Match data and limits for one search, freed when it ends.
struct SearchState {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    SearchState(const pcre2_code* code, const Regex::Limits& limits) {
        data = pcre2_match_data_create_from_pattern(code, nullptr);
        context = pcre2_match_context_create(nullptr);
        if (context) {
            pcre2_set_match_limit(context, limits.match);
            pcre2_set_depth_limit(context, limits.depth);
        }
    }
    ~SearchState() {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
    }
    SearchState(const SearchState&) = delete;
    SearchState& operator=(const SearchState&) = delete;
};

Regex::Match Run(const pcre2_code* code, const Regex::Limits& limits, std::string_view text, size_t start) {
    Regex::Match m;
    // A start equal to the text size is allowed, since an empty match can still be found at the
    // end.
    if (!code || start > text.size()) {
        m.result = code ? Regex::Result::NoMatch : Regex::Result::Error;
        return m;
    }
    SearchState st(code, limits);
    if (!st.data || !st.context) {
        m.result = Regex::Result::Error;
        return m;
    }
    // The text is any bytes: invalid UTF-8 must not make the search fail, so it is not checked here and
    // the compile options made the pattern tolerate it (see Compile).
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, st.data,
                               st.context);
    if (rc == PCRE2_ERROR_NOMATCH) return m;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        m.result = Regex::Result::LimitHit;
        return m;
    }
    if (rc < 0) {
        m.result = Regex::Result::Error;
        return m;
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(st.data);
    const uint32_t pairs = pcre2_get_ovector_count(st.data);
    m.result = Regex::Result::Match;
    m.start = ov[0];
    m.end = ov[1];
    // rc is one more than the highest group that took part, so groups from rc up stay unset, and a
    // skipped lower group holds PCRE2_UNSET. With (a)|(b), the text "b" gives rc 3 and group 1
    // unset, while "a" gives rc 2 and group 2 is not read.
    for (uint32_t g = 0; g < pairs && g <= static_cast<uint32_t>(Regex::kMaxGroups); ++g) {
        if (g < static_cast<uint32_t>(rc) && ov[2 * g] != PCRE2_UNSET) {
            m.groupSet[g] = true;
            m.groupStart[g] = ov[2 * g];
            m.groupEnd[g] = ov[2 * g + 1];
        }
    }
    return m;
}

} // namespace

std::string_view Regex::Match::Group(std::string_view text, int g) const {
    if (result != Result::Match || g < 0 || g > kMaxGroups || !groupSet[g]) return {};
    // Guards against a text shorter than the one searched, where the offsets would run past its
    // end.
    if (groupEnd[g] > text.size() || groupStart[g] > groupEnd[g]) return {};
    return text.substr(groupStart[g], groupEnd[g] - groupStart[g]);
}

Regex::Regex(std::string_view pattern, uint32_t options) { Compile(pattern, options); }

Regex::Regex(std::string_view pattern, uint32_t options, Limits limits) : limits_(limits) {
    Compile(pattern, options);
}

Regex::~Regex() { pcre2_code_free(Code(code_)); }

void Regex::Compile(std::string_view pattern, uint32_t options) {
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (options & IgnoreCase) flags |= PCRE2_CASELESS;
    if (options & DotAll) flags |= PCRE2_DOTALL;
    if (options & Multiline) flags |= PCRE2_MULTILINE;
    int err = 0;
    PCRE2_SIZE at = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &err, &at, nullptr);
    if (!code) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(err, msg, sizeof msg);
        error_ = std::string(reinterpret_cast<const char*>(msg)) + " at " + std::to_string(at);
        return;
    }
    // A failed JIT compile is no error: pcre2_match then interprets the same code.
    jit_ = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    code_ = code;
}

Regex::Match Regex::Search(std::string_view text, size_t start) const { return Run(Code(code_), limits_, text, start); }

std::string Regex::ReplaceAll(std::string_view text, std::string_view replacement, bool* limitHit) const {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    // The bound includes text.size() so that an empty match at the end is replaced too: x*
    // replaced by "-" turns "ab" into "-a-b-".
    while (pos <= text.size()) {
        Match m = Search(text, pos);
        if (m.result == Result::LimitHit && limitHit) *limitHit = true;
        if (!m) break;
        out.append(text.substr(pos, m.start - pos));
        out.append(replacement);
        if (m.end == m.start) {
            // An empty match: keep one character and go on after it.
            if (m.end >= text.size()) {
                pos = text.size() + 1;
                break;
            }
            // Steps over one character or one invalid byte; searching again from m.end would find
            // the same empty match without end.
            size_t next = m.end;
            DecodeUtf8(text, next);
            out.append(text.substr(m.end, next - m.end));
            pos = next;
        } else {
            pos = m.end;
        }
    }
    // When the loop stopped on no match, a limit or an error, everything from pos on is still
    // uncopied.
    if (pos < text.size()) out.append(text.substr(pos));
    return out;
}

} // namespace jv
