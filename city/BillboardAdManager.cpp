/*
 * Keeps the list of advertising textures that boards look up by number, and lets it grow from disk
 * and from downloads. Awake registers the manager and fills the list from defaultAds and then from
 * the cache folder. A downloaded image is appended, written to that folder under a checked name
 * and announced through OnAdsUpdated, so a later start can load it again. An index beyond the end
 * of the list wraps around.
 */
#include "city/BillboardAdManager.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/text/Log.h"

namespace jv::billboard {

JV_REGISTER_COMPONENT(BillboardAdManager);

namespace fs = std::filesystem;

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length 3 is spelled out because the set itself holds a NUL, where a plain C string would
    // end.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

void BillboardAdManager::Awake() {
    if (instance_.get() && instance_.get().get() != this) {
        // Only the component goes, not its game object, and the return keeps a second manager from
        // loading the images again.
        duplicate_ = true;
        Object::Destroy(this);
        return;
    }
    instance_ = Ref<BillboardAdManager>(this);
    InitializeAds();
}

void BillboardAdManager::InitializeAds() {
    // Starting from empty lets this run again without doubling entries. Nulls and repeated
    // textures are dropped by pointer: defaults A, null, A, B give A, B.
    _allAds.clear();
    for (const Ref<Texture2D>& t : defaultAds) {
        if (!t) continue;
        bool seen = std::any_of(_allAds.begin(), _allAds.end(), [&](const Ref<Texture2D>& o) { return o.get() == t.get(); });
        if (!seen) _allAds.push_back(t);
    }
    LoadCachedAds();
}

void BillboardAdManager::LoadCachedAds() {
    const fs::path folder = Paths::PersistentDataPath() / cacheSubfolder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    // Directory order is unspecified, so the index of a cached image may differ between machines.
    // The extension test is case-sensitive: "a.JPG" is skipped.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".jpg") continue;
        std::string error;
        std::optional<std::string> bytes = ReadFileBytes(path, kDefaultMaxReadBytes, &error);
        if (!bytes) {
            Log::Warning("[BillboardAdManager] Errore lettura cache " + path.string() + ": " + error);
            continue;
        }
        Texture2D* tex = Texture2D::Create(2, 2, TextureFormat::RGBA32, true);
        auto span = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
        // A file that does not decode has its texture destroyed here, since no list refers to it
        // yet.
        if (!tex->TryLoadImage(span)) {
            Object::Destroy(tex);
            continue;
        }
        const std::string name = path.stem().string();
        tex->SetName(name);
        _allAds.emplace_back(tex);
        Log::Info("[BillboardAdManager] Caricata pubblicita' mensile dalla cache: " + name);
    }
}

const std::vector<Ref<Texture2D>>& BillboardAdManager::ListInUse() const {
    // Falls back to the raw defaults while the merged list is empty, for instance before Awake has
    // run.
    return _allAds.empty() ? defaultAds : _allAds;
}

int BillboardAdManager::AdCount() const { return static_cast<int>(ListInUse().size()); }

// With 8 images, index 10 gives image 2 and index -3 gives image 3. An empty list gives null.
Texture2D* BillboardAdManager::GetAdTexture(int requestedIndex) const {
    const auto& list = ListInUse();
    if (list.empty()) return nullptr;
    // In 64 bits: the most negative int has no positive twin.
    const int64_t i = std::llabs(static_cast<int64_t>(requestedIndex)) % static_cast<int64_t>(list.size());
    return list[static_cast<size_t>(i)].get();
}

// With 8 images, base 7 gives images 7, 0 and 1; with only two, base 0 gives 0, 1, 0.
void BillboardAdManager::GetAdTriplet(int baseIndex, Texture2D*& t1, Texture2D*& t2, Texture2D*& t3) const {
    t1 = t2 = t3 = nullptr;
    const auto& list = ListInUse();
    if (list.empty()) return;
    const int64_t n = static_cast<int64_t>(list.size());
    const int64_t b = std::llabs(static_cast<int64_t>(baseIndex));
    t1 = list[static_cast<size_t>(b % n)].get();
    t2 = list[static_cast<size_t>((b + 1) % n)].get();
    t3 = list[static_cast<size_t>((b + 2) % n)].get();
}

void BillboardAdManager::DownloadMonthlyAdsPackage(const std::vector<std::string>* imageUrls,
                                                   const std::vector<std::string>* adFileNames) {
    if (!imageUrls || !adFileNames) return;
    const size_t n = std::min(imageUrls->size(), adFileNames->size());
    // Surplus entries of the longer list are ignored. The downloads overlap, so images join the
    // list in the order they finish.
    for (size_t i = 0; i < n; ++i) StartRoutine(DownloadAdRoutine((*imageUrls)[i], (*adFileNames)[i]));
}

Routine BillboardAdManager::DownloadAdRoutine(std::string imageUrl, std::string adFileName) {
    // The callback shares ownership of the reply and the flag, so an answer arriving after this
    // routine is gone still writes to live memory.
    auto reply = std::make_shared<AdImageReply>();
    auto done = std::make_shared<bool>(false);
    if (std::shared_ptr<AdImageSource> source = source_.get()) {
        source->Fetch(imageUrl, [reply, done](AdImageReply r) {
            *reply = std::move(r);
            *done = true;
        });
    } else {
        reply->error = "nessuna sorgente di immagini";
        *done = true;
    }
    while (!*done) co_await NextFrame();

    if (!reply->image) {
        Log::Warning("[BillboardAdManager] Download fallito da " + imageUrl + ": " + reply->error);
        co_return;
    }
    // The image is usable from here on, even if saving it fails below; the event is raised in both
    // cases.
    _allAds.emplace_back(reply->image);
    const fs::path folder = Paths::PersistentDataPath() / cacheSubfolder;
    const fs::path path = folder / (adFileName + ".jpg");
    std::string error;
    bool saved = false;
    if (!IsPlainFileName(adFileName)) {
        // Only a plain name stays inside the cache folder.
        error = "nome di file non valido: \"" + adFileName + "\"";
    } else {
        std::vector<uint8_t> jpg = reply->image->EncodeToJPG(85);
        if (jpg.empty()) error = "codifica JPEG fallita";
        else
            saved = WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(jpg.data()), jpg.size()), &error);
    }
    if (saved) Log::Info("[BillboardAdManager] Nuova pubblicita' mensile salvata in: " + path.string());
    else Log::Error("[BillboardAdManager] Salvataggio texture fallito: " + error);
    OnAdsUpdated.Invoke();
}

} // namespace jv::billboard
