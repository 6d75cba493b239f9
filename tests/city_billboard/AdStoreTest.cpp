/*
 * Checks a billboard image store end to end: how it merges default images with a JPEG cache on
 * disk, how it answers index lookups, and how downloads enter both memory and the cache. The cache
 * is read when the store starts, so a test puts its files in place before it calls MakeAds.
 * Download tests swap in a stub source through a static setter, then run frames before they look
 * at the count, the update event, the log and the disk. The log texts are matched literally, so
 * rewording a message in the store breaks these tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "city_billboard/BillboardFixture.h"
#include "platform/store/Paths.h"
#include "platform/text/Log.h"

namespace jv::test {
namespace {

namespace fs = std::filesystem;
using AdStore = BillboardTest;

// Always encodes JPEG, whatever extension the path has. The stream is a temporary that closes at
// the end of its statement, so the file is complete on disk before a store reads it.
void WriteJpeg(const fs::path& path, Color c) {
    Texture2D t(8, 8);
    t.Fill(c);
    t.Apply();
    std::vector<uint8_t> bytes = t.EncodeToJPG(90);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Only builds the path; the folder exists once WriteJpeg or a successful save has created it.
fs::path Cache(const TempDir& d) { return d.path() / "BillboardAds"; }

TEST_F(AdStore, DefaultsAndIndexing) {
    BillboardAdManager* ads = MakeAds(3);
    EXPECT_EQ(ads->AdCount(), 3);
    const struct {
        // A negative index counts by its magnitude, not by wrapping backwards: -4 gives 4 % 3 = 1,
        // where a floored modulo would give 2. INT_MIN is here because its magnitude, 2147483648,
        // does not fit an int; the remainder by 3 is 2.
        int index;
        int expected;
    } cases[] = {{0, 0}, {2, 2}, {3, 0}, {-4, 1}, {-1, 1}, {INT_MAX, 1}, {INT_MIN, 2}};
    for (auto c : cases) EXPECT_EQ(ads->GetAdTexture(c.index), images[static_cast<size_t>(c.expected)]) << c.index;
    Texture2D *a, *b, *c;
    // The start is resolved first and then stepped forward: -2 becomes 2, followed by 3 % 3 = 0
    // and 4 % 3 = 1. Resolving -2, -1 and 0 separately would give 2, 1, 0.
    ads->GetAdTriplet(-2, a, b, c);
    EXPECT_EQ(a, images[2]);
    EXPECT_EQ(b, images[0]);
    EXPECT_EQ(c, images[1]);
}

TEST_F(AdStore, DuplicatesAndEmptyEntriesCountOnce) {
    GameObject* go = GameObject::Create("Ads");
    // Kept inactive while the list is filled, so the store starts up with its defaults already in
    // place.
    go->SetActive(false);
    auto* ads = go->AddComponent<BillboardAdManager>();
    Texture2D* t = Texture2D::Create(4, 4);
    ads->defaultAds = {Ref<Texture2D>(t), Ref<Texture2D>(), Ref<Texture2D>(t)};
    go->SetActive(true);
    EXPECT_EQ(ads->AdCount(), 1);
    EXPECT_EQ(ads->GetAdTexture(7), t);
}

TEST_F(AdStore, NoImagesAtAll) {
    BillboardAdManager* ads = MakeAds(0);
    EXPECT_EQ(ads->AdCount(), 0);
    EXPECT_EQ(ads->GetAdTexture(0), nullptr);
    Texture2D *a, *b, *c;
    ads->GetAdTriplet(0, a, b, c);
    // The three pointers start uninitialised, so an empty store still has to write null to each of
    // them.
    EXPECT_TRUE(!a && !b && !c);
}

TEST_F(AdStore, CachedImagesFollowTheDefaults) {
    WriteJpeg(Cache(dataDir) / "spring.jpg", {0.2f, 0.8f, 0.3f, 1});
    WriteJpeg(Cache(dataDir) / "summer.jpg", {1.0f, 0.8f, 0.1f, 1});
    WriteJpeg(Cache(dataDir) / "autumn.png", {1.0f, 0.5f, 0.1f, 1}); // not a ".jpg": not looked at
    std::ofstream(Cache(dataDir) / "note.jpg") << "not an image at all";
    LogCapture log;
    BillboardAdManager* ads = MakeAds(0);
    ASSERT_EQ(ads->AdCount(), 2);
    std::vector<std::string> names{ads->GetAdTexture(0)->name(), ads->GetAdTexture(1)->name()};
    // Directory iteration has no specified order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"spring", "summer"}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[BillboardAdManager] Caricata pubblicita' mensile dalla cache: spring"));
    EXPECT_FALSE(log.ContainsAny("note")); // undecodable: skipped without a word
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(AdStore, AnUnreadableCacheFileWarnsAndIsSkipped) {
    WriteJpeg(Cache(dataDir) / "spring.jpg", {0.2f, 0.8f, 0.3f, 1});
    fs::create_directories(Cache(dataDir) / "broken.jpg"); // a folder by that name cannot be read as a file
    LogCapture log;
    BillboardAdManager* ads = MakeAds(2);
    // Two defaults plus spring: one bad entry does not stop the rest of the cache from loading.
    EXPECT_EQ(ads->AdCount(), 3);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[BillboardAdManager] Errore lettura cache " + (Cache(dataDir) / "broken.jpg").string() + ": "));
}

// A stub image source: answers each request at once with the reply queued for it.
class StubSource final : public AdImageSource {
public:
    // Calls `done` before returning, so a caller must cope with a reply that arrives inside its
    // own request. The URL is recorded first, which makes failed requests count too.
    void Fetch(const std::string& url, std::function<void(AdImageReply)> done) override {
        urls.push_back(url);
        AdImageReply r;
        if (fail) r.error = "HTTP/1.1 404 Not Found";
        else {
            Texture2D* t = Texture2D::Create(16, 8);
            t->Fill({0.9f, 0.2f, 0.1f, 1});
            t->Apply();
            r.image = t;
        }
        done(std::move(r));
    }
    bool fail = false;
    std::vector<std::string> urls;
};

struct DownloadTest : AdStore {
    void SetUp() override {
        AdStore::SetUp();
        source = std::make_shared<StubSource>();
        BillboardAdManager::SetImageSource(source);
        ads = MakeAds(2);
        // Subscribed after MakeAds, so `updates` counts only what the downloads announce, not the
        // start-up.
        sub = ads->OnAdsUpdated.Subscribe([this] { ++updates; });
    }
    std::shared_ptr<StubSource> source;
    BillboardAdManager* ads = nullptr;
    Subscription sub;
    int updates = 0;
};

TEST_F(DownloadTest, ADownloadedImageIsAddedSavedAndAnnounced) {
    LogCapture log;
    std::vector<std::string> urls{"https://ads.example/a.jpg", "https://ads.example/b.jpg", "https://ads.example/c.jpg"};
    std::vector<std::string> names{"march", "april"};
    ads->DownloadMonthlyAdsPackage(&urls, &names);
    Frames(2);
    // URLs and names are paired by position; the third URL has no name and is never requested.
    EXPECT_EQ(source->urls.size(), 2u);
    EXPECT_EQ(ads->AdCount(), 4);
    EXPECT_EQ(updates, 2);
    const fs::path saved = Cache(dataDir) / "march.jpg";
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[BillboardAdManager] Nuova pubblicita' mensile salvata in: " + saved.string()));
    // The next store reads it back from the cache.
    Object::Destroy(ads->gameObject());
    // Destruction takes effect with the frame. Without it the old store could still hold the
    // single instance when MakeAds creates the next one.
    Frames(1);
    EXPECT_EQ(MakeAds(0)->AdCount(), 2);
}

TEST_F(DownloadTest, AFailedRequestWarnsAndChangesNothing) {
    source->fail = true;
    LogCapture log;
    std::vector<std::string> urls{"https://ads.example/a.jpg"}, names{"march"};
    ads->DownloadMonthlyAdsPackage(&urls, &names);
    Frames(2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[BillboardAdManager] Download fallito da https://ads.example/a.jpg: HTTP/1.1 404 Not Found"));
    EXPECT_EQ(ads->AdCount(), 2);
    EXPECT_EQ(updates, 0);
    ads->DownloadMonthlyAdsPackage(nullptr, &names);
    ads->DownloadMonthlyAdsPackage(&urls, nullptr);
    Frames(1);
    // Still the one request from the first call: a null list on either side asks for nothing.
    EXPECT_EQ(source->urls.size(), 1u);
}

TEST_F(DownloadTest, AFailedSaveKeepsTheImage) {
    std::ofstream(dataDir.path() / "BillboardAds") << "a file where the folder should be";
    LogCapture log;
    std::vector<std::string> urls{"https://ads.example/a.jpg"}, names{"march"};
    ads->DownloadMonthlyAdsPackage(&urls, &names);
    Frames(2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[BillboardAdManager] Salvataggio texture fallito: "));
    // The save fails, yet the image joins the two defaults and is announced once; memory does not
    // depend on the disk.
    EXPECT_EQ(ads->AdCount(), 3);
    EXPECT_EQ(updates, 1);
}

TEST_F(DownloadTest, OnlyPlainFileNamesAreWritten) {
    const std::string absolute = (dataDir.path() / "abs").string();
    // The explicit length 3 keeps the embedded null, which would otherwise end the string at "a".
    // The absolute path matters because joining one onto a folder with `/` discards the folder.
    const std::string unsafe[] = {"../escape", absolute, "sub/dir", "..", ".", "", std::string("a\0b", 3), "back\\slash"};
    int n = 0;
    for (const std::string& name : unsafe) {
        // A fresh capture for each name, so an error logged for an earlier one cannot satisfy the
        // check.
        LogCapture log;
        std::vector<std::string> urls{"https://ads.example/x.jpg"}, names{name};
        ads->DownloadMonthlyAdsPackage(&urls, &names);
        Frames(2);
        ++n;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "[BillboardAdManager] Salvataggio texture fallito: ")) << name;
        EXPECT_EQ(updates, n);
        // A refused name costs only the file: after the third name there are 2 + 3 = 5 images and
        // 3 updates.
        EXPECT_EQ(ads->AdCount(), 2 + n);
    }
    // Where "../escape" would land when resolved from the cache folder.
    EXPECT_FALSE(fs::exists(dataDir.path() / "escape.jpg"));
    EXPECT_FALSE(fs::exists(absolute + ".jpg"));
    EXPECT_FALSE(fs::exists(Cache(dataDir)) && !fs::is_empty(Cache(dataDir)));
    // Dots and spaces inside a name are accepted; only "." and ".." as whole names are refused.
    for (const char* ok : {"march", "a.b", "Ad 01"}) EXPECT_TRUE(IsPlainFileName(ok)) << ok;
}

TEST_F(AdStore, WithoutASourceADownloadFailsWithAWarning) {
    BillboardAdManager::SetImageSource(nullptr);
    BillboardAdManager* ads = MakeAds(1);
    LogCapture log;
    std::vector<std::string> urls{"https://ads.example/a.jpg"}, names{"march"};
    ads->DownloadMonthlyAdsPackage(&urls, &names);
    Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[BillboardAdManager] Download fallito da https://ads.example/a.jpg"));
    EXPECT_EQ(ads->AdCount(), 1);
}

TEST_F(AdStore, ASecondStoreRemovesItsComponentOnly) {
    BillboardAdManager* first = MakeAds(1);
    GameObject* other = GameObject::Create("Other");
    auto* second = other->AddComponent<BillboardAdManager>();
    // No frame runs in between: the duplicate is already gone when AddComponent returns, and the
    // pointer is used only to ask whether it is alive.
    EXPECT_FALSE(second->alive());
    EXPECT_TRUE(other->alive());
    EXPECT_EQ(BillboardAdManager::Instance(), first);
}

} // namespace
} // namespace jv::test
