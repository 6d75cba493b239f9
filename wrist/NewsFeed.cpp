/*
 * Settles on a country, downloads that country's RSS documents one after another and turns them
 * into a short list of items mixed from all of them. Start launches Loop, which finds the country
 * and then alternates a fetch with a wait; Update restarts that loop when the override text
 * changes. Downloads share one request slot and parsing uses one future, so the steps run in
 * sequence and StopWork clears both. Awake has to apply the configuration first, because the
 * built-in rows carry no addresses. A round that brings nothing leaves the earlier items in place.
 */
#include "wrist/NewsFeed.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

#include "core/Loc.h"
#include "platform/device/Device.h"
#include "platform/scene/Routine.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Json.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/HtmlDecode.h"
#include "platform/text/Log.h"
#include "platform/text/Regex.h"
#include "platform/text/Utf8.h"
#include "platform/time/Clock.h"

namespace jv {

JV_REGISTER_COMPONENT(NewsFeed);

namespace {

// The lengths here are compared with code point counts, not bytes, so accented text is neither cut
// early nor split inside a character.
constexpr size_t kLabelChars = 24;
constexpr size_t kSummaryMax = 105;
// Three below kSummaryMax to leave room for the dots: 102 + 3 = 105.
constexpr size_t kSummaryCut = 102;
// Titles of this length or less are dropped: 7 code points go, 8 stay.
constexpr size_t kShortTitle = 7;
constexpr size_t kSourceSuffixAfter = 9;

// Low enough that an unclosed element stops at once (a few ms over 2 MiB), high enough for any real item.
constexpr Regex::Limits kFeedLimits{1'000'000, 10'000};

// DotAll lets the dot cross line breaks, without which an element spread over several lines would
// not match.
constexpr uint32_t kItemOptions = Regex::IgnoreCase | Regex::DotAll;

// Built once per process, shared by the parse workers (matching is thread-safe; match data is per call).
struct Patterns {
    // The class after the name keeps a longer tag such as <items> from matching, and the lazy body
    // stops at the first closing tag.
    Regex item{"<item[\\s>].*?</item>", kItemOptions, kFeedLimits};
    Regex title{"<title[^>]*>(.*?)</title>", kItemOptions, kFeedLimits};
    Regex desc{"<description[^>]*>(.*?)</description>", kItemOptions, kFeedLimits};
    Regex channelTitle{"<channel[^>]*>.*?<title[^>]*>(.*?)</title>", kItemOptions, kFeedLimits};
    Regex source{"<source[^>]*>(.*?)</source>", kItemOptions, kFeedLimits};
    Regex tag{"<[^>]+>", Regex::DotAll, kFeedLimits};
    Regex space{"\\s+", Regex::None, kFeedLimits};
    // Multiline mode finds the line anywhere in the answer. "loc=IT" gives IT, while "loc=it" does
    // not match because case counts here.
    Regex loc{"(?m)^loc=([A-Z]{2})\\s*$", Regex::None, kFeedLimits};
};

const Patterns& P() {
    static const Patterns patterns;
    return patterns;
}

std::string CutChars(std::string_view s, size_t n) { return std::string(TruncateCodePoints(s, n)); }

// appliedOverride holds text in this form, so changing "IT" to " it " does not restart the loop.
std::string NormalisedOverride(std::string_view s) { return ToUpper(Trim(s)); }

// Outside the coroutine on purpose: captures moved into a lambda inside one are not safe with every compiler.
std::future<std::vector<NewsFeed::Item>> StartParse(std::vector<std::string> docs, std::vector<std::string> names,
                                                    int max) {
    // The async policy is required: a deferred task would never report ready to the zero-length
    // waits, and Fetch would wait for ever. The lambda owns the documents, so it does not depend
    // on the routine's locals.
    return std::async(std::launch::async, [d = std::move(docs), n = std::move(names), max] {
        return NewsFeed::Parse(d, n, max);
    });
}

// The configuration path chosen by the host.
std::mutex g_configMutex;
// Guarded by g_configMutex. Empty means the bundled resource is used.
std::filesystem::path g_configPath;

} // namespace

NewsFeed::NewsFeed() : feeds(DefaultFeeds()) { Items.reserve(32); }

NewsFeed::~NewsFeed() { StopWork(); }

std::vector<NewsFeed::CountryFeeds> NewsFeed::DefaultFeeds() {
    return {
        {"IT", {}, {"ANSA", "RaiNews"}}, {"US", {}, {"NPR"}},       {"GB", {}, {"BBC News"}},
        {"CA", {}, {"CBC"}},             {"ES", {}, {"RTVE"}},      {"FR", {}, {"France 24"}},
        {"DE", {}, {"tagesschau"}},      {"AT", {}, {"ORF"}},       {"BR", {}, {"g1"}},
    };
}

void NewsFeed::SetConfigPath(std::filesystem::path path) {
    std::lock_guard lock(g_configMutex);
    g_configPath = std::move(path);
}

std::filesystem::path NewsFeed::ConfigPath() {
    {
        std::lock_guard lock(g_configMutex);
        if (!g_configPath.empty()) return g_configPath;
    }
    return Paths::ResourcesPath() / "News" / "feeds.json";
}

NewsFeed::Config NewsFeed::LoadConfig(const std::filesystem::path& path, std::string* error) {
    Config c;
    // Failure returns a fresh Config with default time-outs and no addresses. The caller's error
    // text is written only on this path, so it stays untouched on success.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Log::Warning("[Notizie] Configurazione non valida (" + path.string() + "): " + why);
        return Config{};
    };
    std::string readError;
    std::optional<std::string> text = ReadFileBytes(path, 256 * 1024, &readError);
    if (!text) return fail(readError.empty() ? "file non leggibile" : readError);
    std::optional<nlohmann::json> j = ParseJson(*text);
    if (!j || !j->is_object()) return fail("non è un oggetto JSON");
    auto str = [](const nlohmann::json& o, const char* key) -> std::string {
        auto it = o.find(key);
        return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // Zero is refused and 120 is the highest accepted value: 0 and 121 both give the fallback. A
    // bad value affects its own setting and does not fail the whole file.
    auto seconds = [](const nlohmann::json& o, const char* key, float fallback) {
        auto it = o.find(key);
        if (it == o.end() || !it->is_number()) return fallback;
        const double v = it->get<double>();
        return v > 0.0 && v <= 120.0 ? static_cast<float>(v) : fallback;
    };
    c.lookupUrl = str(*j, "country_lookup");
    c.searchUrl = str(*j, "news_search");
    c.lookupTimeoutSeconds = seconds(*j, "lookup_timeout_s", c.lookupTimeoutSeconds);
    c.feedTimeoutSeconds = seconds(*j, "feed_timeout_s", c.feedTimeoutSeconds);
    auto f = j->find("feeds");
    if (f != j->end() && f->is_object()) {
        for (auto it = f->begin(); it != f->end(); ++it) {
            CountryFeeds row;
            row.country = it.key();
            // An entry that is not text becomes an empty string instead of being skipped, because
            // ApplyConfig pairs addresses with outlet names by index. For IT, [5, "u"] still puts
            // "u" on the second outlet.
            if (it->is_array())
                for (const auto& u : *it) row.urls.push_back(u.is_string() ? u.get<std::string>() : std::string());
            c.feeds.push_back(std::move(row));
        }
    }
    return c;
}

void NewsFeed::ApplyConfig(const Config& config) {
    lookupUrl = config.lookupUrl;
    searchUrl = config.searchUrl;
    lookupTimeoutSeconds = config.lookupTimeoutSeconds;
    feedTimeoutSeconds = config.feedTimeoutSeconds;
    // Starts again from the full table, since an earlier call may have removed names from the
    // rows. Countries outside the table are ignored.
    feeds = DefaultFeeds();
    for (CountryFeeds& row : feeds) {
        const CountryFeeds* given = nullptr;
        // There is no early exit, so when a country appears twice, for example as "it" and "IT",
        // the later row wins.
        for (const CountryFeeds& c : config.feeds)
            if (EqualsIgnoreCase(c.country, row.country)) given = &c;
        std::vector<std::string> urls, names;
        // Addresses beyond the row's outlet names are ignored: IT has two names, so a third
        // address is dropped.
        if (given)
            for (size_t i = 0; i < given->urls.size() && i < row.names.size(); ++i) {
                if (IsNullOrWhiteSpace(given->urls[i])) continue; // an outlet the developers left empty
                urls.emplace_back(Trim(given->urls[i]));
                // Added together with its address so both lists keep the same indices after gaps
                // are removed.
                names.push_back(row.names[i]);
            }
        row.urls = std::move(urls);
        row.names = std::move(names);
    }
}

bool NewsFeed::IsCode(std::string_view text) {
    // Counts after trimming, so " it " passes. Callers that store such text trim and upper-case it
    // themselves.
    return !text.empty() && CodePointCount(Trim(text)) == 2;
}

std::string NewsFeed::DeviceCountry() {
    const std::string device = Device::SystemCountry();
    if (IsCode(device)) return ToUpper(Trim(device));
    // Without a usable system country the interface language picks one that has a row in the
    // table, hence US for English and BR for Portuguese.
    switch (Loc::Current()) {
    case Loc::Lang::IT: return "IT";
    case Loc::Lang::EN: return "US";
    case Loc::Lang::ES: return "ES";
    case Loc::Lang::FR: return "FR";
    case Loc::Lang::DE: return "DE";
    case Loc::Lang::PT: return "BR";
    }
    return "US";
}

NewsFeed::CountryFeeds NewsFeed::FeedsForCountry() const {
    // A matching row without addresses is passed over, so that country gets the search feed
    // instead.
    for (const CountryFeeds& row : feeds)
        if (!row.urls.empty() && EqualsIgnoreCase(row.country, Country)) return row;
    return GoogleNews();
}

NewsFeed::CountryFeeds NewsFeed::GoogleNews() const {
    const std::string c = IsCode(Country) ? std::string(Country) : std::string("US");
    const std::string l(Loc::Code());
    CountryFeeds row;
    // With c "IT" and l "it" this appends "?hl=it-IT&gl=IT&ceid=IT:it".
    row.country = c;
    // Without a configured endpoint the row has no address and the fetch ends with nothing.
    if (!searchUrl.empty()) row.urls.push_back(searchUrl + "?hl=" + l + "-" + c + "&gl=" + c + "&ceid=" + c + ":" + l);
    // The empty name makes Parse take the label from the channel title, and tells Fetch that this
    // row is already the search.
    row.names.emplace_back();
    return row;
}

std::string NewsFeed::Clean(std::string_view text) {
    const Patterns& p = P();
    // The CDATA markers go first: the tag pattern would otherwise take "<![CDATA[Hello]]>" for one
    // tag and delete the text with it.
    std::string s = Replace(Replace(text, "<![CDATA[", ""), "]]>", "");
    // Decoding before the tags are removed turns escaped markup such as "&lt;b&gt;" into a tag
    // that the next step can strip.
    s = HtmlDecode(s);
    // A tag must end at a '>', so nothing after the last one can match: searching only up to it keeps
    // a text full of unclosed '<' linear.
    const size_t lastClose = s.rfind('>');
    if (lastClose != std::string::npos)
        s = p.tag.ReplaceAll(std::string_view(s).substr(0, lastClose + 1), " ") + s.substr(lastClose + 1);
    // The second pass handles text escaped twice: "&amp;amp;" became "&amp;" above and becomes "&"
    // here. It runs after the stripping, so the result may contain a literal '<'.
    s = HtmlDecode(s);
    s = p.space.ReplaceAll(s, " ");
    return std::string(Trim(s));
}

// Works on its arguments and the shared patterns without touching the component, which lets it run
// on a worker. Each document first yields its own list of up to max items; the lists are then
// dealt out in turn.
std::vector<NewsFeed::Item> NewsFeed::Parse(const std::vector<std::string>& docs,
                                            const std::vector<std::string>& names, int max) {
    const Patterns& p = P();
    std::vector<std::vector<Item>> perDoc;
    perDoc.reserve(docs.size());
    for (size_t i = 0; i < docs.size(); ++i) {
        std::string_view doc = docs[i];
        std::vector<Item> list;
        std::string label = i < names.size() ? names[i] : std::string();
        if (label.empty()) {
            Regex::Match m = p.channelTitle.Search(doc);
            if (m) label = CutChars(Clean(m.Group(doc, 1)), kLabelChars);
        }
        size_t pos = 0;
        while (max > 0 && static_cast<int>(list.size()) < max) {
            Regex::Match m = p.item.Search(doc, pos);
            // Hitting the limit is not the same as finding no match: the rest of this document is
            // abandoned, but the items already found are kept.
            if (m.result == Regex::Result::LimitHit) {
                Log::Warning("[Notizie] Feed " + std::to_string(i + 1) +
                             ": elemento non chiuso o troppo lungo, tengo le notizie trovate prima");
                break;
            }
            if (!m) break;
            // Advanced before any of the skips below, so a rejected item cannot be found again.
            pos = m.end > m.start ? m.end : m.end + 1;
            std::string_view item = doc.substr(m.start, m.end - m.start);

            Regex::Match t = p.title.Search(item);
            if (!t) continue;
            Item it;
            it.title = Clean(t.Group(item, 1));
            // A source element decides how the item is read: the outlet comes from it, no summary
            // is taken, and a trailing outlet name is cut from the title. "Borse in rialzo - ANSA"
            // has 15 code points before the dash and becomes "Borse in rialzo"; "Sport - ANSA" has
            // 5, below 9, and stays whole.
            Regex::Match src = p.source.Search(item);
            if (src) {
                it.source = CutChars(Clean(src.Group(item, 1)), kLabelChars);
                const size_t dash = it.title.rfind(" - ");
                if (dash != std::string::npos &&
                    CodePointCount(std::string_view(it.title).substr(0, dash)) >= kSourceSuffixAfter)
                    it.title = std::string(Trim(std::string_view(it.title).substr(0, dash)));
            } else {
                Regex::Match d = p.desc.Search(item);
                if (d) it.summary = Clean(d.Group(item, 1));
                it.source = label;
            }
            if (CodePointCount(it.title) <= kShortTitle) continue;
            // A summary of 105 code points stays as it is; one of 106 is cut to 102, loses
            // trailing spaces and gets the dots.
            if (CodePointCount(it.summary) > kSummaryMax)
                it.summary = std::string(TrimEnd(TruncateCodePoints(it.summary, kSummaryCut))) + "...";
            if (it.summary == it.title) it.summary.clear();
            list.push_back(std::move(it));
        }
        perDoc.push_back(std::move(list));
    }

    std::vector<Item> out;
    // Takes one item per document in each round. With lists A1 A2 A3 and B1 and a max of 3, the
    // result is A1, B1, A2.
    for (size_t round = 0; static_cast<int>(out.size()) < max; ++round) {
        bool any = false;
        for (auto& list : perDoc) {
            if (static_cast<int>(out.size()) >= max) break;
            if (round < list.size()) {
                out.push_back(std::move(list[round]));
                any = true;
            }
        }
        // A round that adds nothing means the lists are used up; without this exit the loop would
        // not end when there are fewer than max items.
        if (!any) break;
    }
    return out;
}

void NewsFeed::Awake() {
    ApplyConfig(LoadConfig(ConfigPath()));
}

void NewsFeed::Start() {
    started_ = true;
    StartRoutine(Loop());
}

void NewsFeed::Update() {
    if (!started_) return;
    if (overrideChanged) {
        // Asked for last frame: the loop starts again from the country.
        overrideChanged = false;
        // The routines stop before the work is cleared, so none resumes on an emptied slot.
        StopAllRoutines();
        StopWork();
        // A Fetch stopped halfway never reaches the line that clears this flag.
        Loading = false;
        StartRoutine(Loop());
        return;
    }
    if (NormalisedOverride(countryOverride) != appliedOverride) overrideChanged = true;
}

bool NewsFeed::WorkPending() const {
    if (request_ && !request_->done()) return true;
    // The zero-length wait only polls. The valid() test must come first, as waiting on an empty
    // future is undefined.
    return parse_.valid() && parse_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void NewsFeed::OnDestroy() { StopWork(); }

void NewsFeed::OnApplicationQuit() { StopWork(); }

void NewsFeed::StopWork() {
    // Cancels and joins the open request at once; a running parse is bounded and is waited for.
    request_.reset();
    if (parse_.valid()) parse_.wait();
    parse_ = {};
}

Routine NewsFeed::Loop() {
    co_await DetectCountry();
    while (true) {
        co_await Fetch();
        // The pause begins after the fetch ends. 20 minutes gives 1200 seconds, and zero or a
        // negative setting gives 5.
        co_await WaitForSecondsRealtime(std::max(5.0f, refreshMinutes * 60.0f));
    }
}

Routine NewsFeed::DetectCountry() {
    // Recorded before anything else, which ends the mismatch that made Update restart the loop.
    appliedOverride = NormalisedOverride(countryOverride);
    if (IsCode(countryOverride)) {
        Country = appliedOverride;
        Log::Info("[Notizie] Paese forzato: " + Country);
        co_return;
    }
    const std::string stored = Prefs::GetString(CountryKey, "");
    // Set before the look-up starts, so a failed or unusable answer still leaves a country to work
    // with.
    Country = IsCode(stored) ? ToUpper(Trim(stored)) : DeviceCountry();

    HttpGetOptions opts;
    opts.timeoutSeconds = lookupTimeoutSeconds;
    opts.maxBytes = kMaxLookupBytes;
    request_ = HttpRequest::Get(lookupUrl, opts);
    co_await WaitUntil([this] { return !request_ || request_->done(); });
    if (request_ && request_->response().ok) {
        const std::string& body = request_->response().body;
        Regex::Match m = P().loc.Search(body);
        if (m) {
            const std::string code(m.Group(body, 1));
            if (code != "XX" && code != "T1") {
                Country = code;
                // Only a looked-up code is stored; a forced one returns earlier and leaves the
                // saved value alone.
                Prefs::SetString(CountryKey, code);
            }
        }
    } else if (request_ && request_->response().tooLarge) {
        Log::Warning("[Notizie] Risposta del paese rifiutata: " + request_->response().error);
    }
    request_.reset();
    Log::Info("[Notizie] Paese: " + Country);
}

// The text arguments are taken by value so the coroutine owns them across its wait. The two lists
// are references to Fetch's locals, which stay alive because Fetch awaits this routine.
Routine NewsFeed::FetchOne(std::string url, std::string name, std::vector<std::string>& docs,
                           std::vector<std::string>& names) {
    HttpGetOptions opts;
    opts.timeoutSeconds = feedTimeoutSeconds;
    opts.maxBytes = kMaxFeedBytes;
    request_ = HttpRequest::Get(std::move(url), opts);
    co_await WaitUntil([this] { return !request_ || request_->done(); });
    if (request_) {
        const HttpResponse& r = request_->response();
        if (r.ok) {
            // Both lists grow together, so a failed feed leaves no gap and Parse can match label
            // to document by index.
            docs.push_back(r.body);
            names.push_back(std::move(name));
        } else if (r.tooLarge) {
            Log::Warning("[Notizie] Feed rifiutato: " + r.error);
        }
    }
    request_.reset();
}

Routine NewsFeed::Fetch() {
    Loading = true;
    std::vector<std::string> docs, names;
    const CountryFeeds row = FeedsForCountry();
    // No temporaries inside the awaited calls: each argument is a named local.
    for (size_t i = 0; i < row.urls.size(); ++i) {
        std::string url = row.urls[i];
        std::string name = i < row.names.size() ? row.names[i] : std::string();
        co_await FetchOne(std::move(url), std::move(name), docs, names);
    }

    // Tries the search once when a national row brought nothing. An empty first name means the
    // search was already used.
    if (docs.empty() && !row.names.empty() && !row.names[0].empty()) {
        const CountryFeeds search = GoogleNews();
        for (const std::string& address : search.urls) {
            std::string url = address;
            std::string name;
            co_await FetchOne(std::move(url), std::move(name), docs, names);
        }
    }
    if (docs.empty()) {
        Loading = false;
        Failed = Items.empty();
        Updated.Invoke();
        co_return;
    }

    parse_ = StartParse(std::move(docs), std::move(names), maxItems);
    co_await WaitUntil([this] {
        return !parse_.valid() || parse_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    std::vector<Item> result;
    bool faulted = !parse_.valid();
    if (!faulted) {
        try {
            // get() rethrows whatever the worker threw, so a parse failure ends up in the handler
            // below instead of leaving Loading set.
            result = parse_.get();
        } catch (const std::exception& e) {
            faulted = true;
            Log::Warning(std::string("[Notizie] Analisi dei feed fallita: ") + e.what());
        }
    }
    parse_ = {};
    if (faulted || result.empty()) {
        Failed = Items.empty();
    } else {
        Items.assign(std::make_move_iterator(result.begin()), std::make_move_iterator(result.end()));
        LastUpdate = Clock::Now();
        Failed = false;
    }
    // Cleared before the event, so listeners see the finished state.
    Loading = false;
    Updated.Invoke();
}

} // namespace jv
