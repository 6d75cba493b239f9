#pragma once
// The day's headlines for the side deck: the runner's country worked out once, then that country's
// national RSS feeds (or the news-search feed) fetched every refreshMinutes and parsed on a worker into at
// most maxItems short items, taken from the feeds in turn. Lives on the persistent "SideDeck" object.
//
// Feed text is outside text: items are plain text, and whoever puts them into rich text escapes them.
// Responses are size-capped and the patterns run under match limits, so a hostile feed costs bounded work.
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Http.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"
#include "platform/time/DateTime.h"

namespace jv {

class NewsFeed : public Component {
    JV_COMPONENT(NewsFeed)
public:
    struct Item {
        std::string title;
        std::string summary;
        std::string source;
        bool operator==(const Item&) const = default;
    };

    struct CountryFeeds {
        std::string country;
        std::vector<std::string> urls;
        std::vector<std::string> names;
    };

    // Addresses are configuration: the national rows' feeds, the news-search and the look-up endpoints.
    struct Config {
        std::string lookupUrl;
        std::string searchUrl;
        std::vector<CountryFeeds> feeds; // rows as given; empty addresses are dropped when applied
        float lookupTimeoutSeconds = 6.0f;
        float feedTimeoutSeconds = 15.0f;
    };

    std::string countryOverride;
    std::vector<CountryFeeds> feeds;
    std::string Country;
    static constexpr const char* CountryKey = "HLM_NEWS_COUNTRY";
    float refreshMinutes = 20.0f;
    int maxItems = 16;
    std::vector<Item> Items;
    bool Loading = false;
    bool Failed = false;
    DateTime LastUpdate{1, 1, 1, 0, 0, 0, 0};
    Event<> Updated;
    std::string appliedOverride;
    bool overrideChanged = false;

    // Settings taken from the configuration when the component wakes.
    std::string lookupUrl;
    std::string searchUrl;
    float lookupTimeoutSeconds = 6.0f;
    float feedTimeoutSeconds = 15.0f;

    // Response caps: a feed or the search (counted as it arrives) and the look-up's key=value lines.
    static constexpr size_t kMaxFeedBytes = size_t{2} * 1024 * 1024;
    static constexpr size_t kMaxLookupBytes = 4 * 1024;

    NewsFeed();
    ~NewsFeed() override;

    static bool IsCode(std::string_view text);
    static std::string DeviceCountry();
    CountryFeeds FeedsForCountry() const;
    CountryFeeds GoogleNews() const;
    static std::vector<Item> Parse(const std::vector<std::string>& docs, const std::vector<std::string>& names,
                                   int max);
    static std::string Clean(std::string_view text);

    Routine DetectCountry();
    Routine Fetch();
    Routine Loop();

    // The nine national rows with their outlet labels and no addresses.
    static std::vector<CountryFeeds> DefaultFeeds();

    // The configuration file: the resource "News/feeds.json" unless the host names another. A host setting
    // (it survives engine resets); an empty path goes back to the resource.
    static void SetConfigPath(std::filesystem::path path);
    static std::filesystem::path ConfigPath();
    // Reads a configuration. A missing or unreadable file gives an empty one with a warning (no news);
    // `error` (when given) gets the reason, for a command line to report.
    static Config LoadConfig(const std::filesystem::path& path, std::string* error = nullptr);
    // Puts a configuration's addresses into `feeds` (labels stay the table's) and its endpoints and
    // time-outs into the settings. Rows without addresses, and empty addresses, are dropped.
    void ApplyConfig(const Config& config);

    // True while a request or the parse is under way on a worker. A host that steps simulated time
    // faster than the network answers (the headless run) waits on it between frames.
    bool WorkPending() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    // Fetches url into documents/names when it answers; waits on the routine without blocking the frame.
    Routine FetchOne(std::string url, std::string name, std::vector<std::string>& docs,
                     std::vector<std::string>& names);
    void StopWork();

    std::unique_ptr<HttpRequest> request_;
    std::future<std::vector<Item>> parse_;
    bool started_ = false;
};

} // namespace jv
