/*
 * Puts the billboards into the city scene as a build step and reports their counters as JSON. The
 * step draws the posters once and hands the same textures to the ad manager, for the pooled
 * boards, and directly to the stand-alone prism boards. The report then reads the live managers
 * and boards, so it reflects the moment of the call.
 */
#include "city/BillboardCity.h"

#include <nlohmann/json.hpp>

#include "city/AdPosters.h"
#include "city/BillboardAdManager.h"
#include "city/BillboardModel.h"
#include "city/BillboardPool.h"
#include "city/PrismBillboard.h"
#include "world/city/CityScene.h"

namespace jv::billboard {

namespace {

// The flag exists for its initialiser, which registers the step during static initialisation; the
// comma expression discards the call's result and yields true.
const bool g_registered = (CityScene::AddBuildStep(20,
                                                   [](CityMap&) {
                                                       std::vector<Texture2D*> posters = DrawDefaultPosters();
                                                       // Built switched off so that the settings are in
                                                       // place when the components wake.
                                                       GameObject* adsGo = GameObject::Create("BillboardAds");
                                                       adsGo->SetActive(false);
                                                       auto* ads = adsGo->AddComponent<BillboardAdManager>();
                                                       for (Texture2D* p : posters) ads->defaultAds.emplace_back(p);
                                                       adsGo->SetActive(true);

                                                       GameObject* poolGo = GameObject::Create("BillboardPool");
                                                       poolGo->SetActive(false);
                                                       // The function is stored, not called: the pool's
                                                       // Awake calls it once per copy, and without it the
                                                       // pool would stay empty.
                                                       poolGo->AddComponent<BillboardPoolManager>()->billboardPrefab =
                                                           BuildPooledBillboard;
                                                       poolGo->SetActive(true);

                                                       std::vector<RotatingBillboardScript*> boards;
                                                       FindObjectsOfType(boards, true);
                                                       const size_t n = posters.size();
                                                       // Neighbouring boards start one poster apart: of 8
                                                       // posters, board 0 gets 0, 1, 2 and board 7 gets 7,
                                                       // 0, 1. The test on n guards the modulo against
                                                       // zero.
                                                       for (size_t k = 0; k < boards.size() && n > 0; ++k)
                                                           BuildPrismBoard(boards[k]->gameObject(), posters[k % n],
                                                                           posters[(k + 1) % n], posters[(k + 2) % n]);
                                                   }),
                           true);

} // namespace

void ReportBillboards(nlohmann::json& out) {
    nlohmann::json b;
    // Either manager may be absent, in which case its numbers are reported as zero.
    BillboardPoolManager* pool = BillboardPoolManager::Instance();
    BillboardAdManager* ads = BillboardAdManager::Instance();
    b["anchors"] = pool ? pool->anchors.size() : 0;
    b["pool"] = pool ? pool->pool().size() : 0;
    b["active"] = pool ? pool->ActiveCount() : 0;
    b["active_max"] = pool ? pool->stats.activeMax : 0;
    b["turns"] = pool ? pool->stats.turns : 0;
    b["images"] = ads ? ads->AdCount() : 0;
    b["frames_off_in_view"] = pool ? pool->stats.framesOffInView : 0;
    std::vector<RotatingBillboardScript*> boards;
    FindObjectsOfType(boards, true);
    long prismTurns = 0;
    for (auto* r : boards) prismTurns += r->turnsCompleted();
    b["prism_turns"] = prismTurns;
    // Only the first board found is asked for its mode; -1 means that there is none.
    b["prism_mode"] = boards.empty() ? -1 : static_cast<int>(boards.front()->OperationDirection);
    out["billboards"] = b;
}

} // namespace jv::billboard
