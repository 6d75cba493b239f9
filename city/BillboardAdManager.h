#pragma once
// The advertising images the pooled billboards show: the scene's defaults first, then every JPEG cached
// in "BillboardAds" under the persistent data folder, then images downloaded into that cache.
#include <memory>
#include <string>
#include <vector>

#include "city/AdImageSource.h"
#include "platform/render/Texture.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"
#include "platform/scene/Statics.h"

namespace jv::billboard {

class BillboardAdManager final : public Component {
    JV_COMPONENT(BillboardAdManager)
public:
    std::vector<Ref<Texture2D>> defaultAds;
    std::string cacheSubfolder = "BillboardAds";
    Event<> OnAdsUpdated;

    static BillboardAdManager* Instance() { return instance_.get().get(); }
    // Downloads go through this source (none by default).
    static void SetImageSource(std::shared_ptr<AdImageSource> source) { source_ = std::move(source); }

    int AdCount() const;
    Texture2D* GetAdTexture(int requestedIndex) const;
    void GetAdTriplet(int baseIndex, Texture2D*& t1, Texture2D*& t2, Texture2D*& t3) const;
    void DownloadMonthlyAdsPackage(const std::vector<std::string>* imageUrls, const std::vector<std::string>* adFileNames);
    Routine DownloadAdRoutine(std::string imageUrl, std::string adFileName);
    void InitializeAds();
    void LoadCachedAds();
    const std::vector<Ref<Texture2D>>& allAds() const { return _allAds; }

    void Awake() override;
    bool wantsFrameCalls() const override { return false; }

private:
    const std::vector<Ref<Texture2D>>& ListInUse() const;

    std::vector<Ref<Texture2D>> _allAds;
    bool duplicate_ = false;
    static inline EngineStatic<Ref<BillboardAdManager>> instance_;
    static inline EngineStatic<std::shared_ptr<AdImageSource>> source_;
};

// True for a name that stays inside the cache folder: not empty, no separator, not "." or "..", no NUL.
bool IsPlainFileName(const std::string& name);

} // namespace jv::billboard
