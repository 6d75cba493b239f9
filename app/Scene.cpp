#include <cstdio>

#include "app/Hosts.h"
#include "drivers/net/CurlHttp.h"
#include "platform/net/Http.h"
#include "platform/device/Device.h"
#include "core/CityExtras.h"
#include "platform/scene/Random.h"
#include "platform/store/Paths.h"
#include "platform/text/Culture.h"
#include "world/city/CityScene.h"
#include "wrist/NewsFeed.h"

namespace jv::app {

void UseDataFolder(const Options& o) {
    if (!o.dataDir.empty()) Paths::SetPersistentDataPath(o.dataDir);
    Paths::ClaimDataFolder();
}

std::optional<std::string> PrepareScene(const Options& o) {
    if (o.seed) Random::InitState(*o.seed);
    city::CityParams city;
    if (o.seed) city.seed = *o.seed;
    CityScene::SetParams(city);
    Http::SetBackend(CreateCurlHttpBackend());
    NewsFeed::SetConfigPath(o.newsConfig);
    CityExtras::SetPickupsEnabled(o.pickups);
    Culture::SetCurrent(Culture::ForLocale(Device::SystemNumberLocale()));
    if (o.scene.empty()) return SceneManager::IsRegistered("City") ? "City" : "";
    if (SceneManager::IsRegistered(o.scene)) return o.scene;
    std::string names;
    for (const std::string& n : SceneManager::RegisteredNames()) names += (names.empty() ? "" : ", ") + n;
    std::fprintf(stderr, "jorvane: --scene: no scene named %s; the scenes are: %s\n", o.scene.c_str(), names.c_str());
    return std::nullopt;
}

} // namespace jv::app
