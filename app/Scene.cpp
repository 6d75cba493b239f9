#include "app/Hosts.h"
#include "drivers/net/CurlHttp.h"
#include "platform/net/Http.h"
#include "core/CityExtras.h"
#include "platform/scene/Random.h"
#include "world/city/CityScene.h"
#include "wrist/NewsFeed.h"

namespace jv::app {

std::string PrepareScene(const Options& o) {
    if (o.seed) Random::InitState(*o.seed);
    city::CityParams city;
    if (o.seed) city.seed = *o.seed;
    CityScene::SetParams(city);
    Http::SetBackend(CreateCurlHttpBackend());
    NewsFeed::SetConfigPath(o.newsConfig);
    CityExtras::SetPickupsEnabled(o.pickups);
    return o.scene.empty() && SceneManager::IsRegistered("City") ? "City" : o.scene;
}

} // namespace jv::app
