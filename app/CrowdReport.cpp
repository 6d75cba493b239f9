/*
 * Gathers running figures on the street crowd and writes them out as JSON. The first frame that
 * finds a manager, a map layout and a filled pool builds lookup tables from the layout; later
 * frames reuse them to test each pooled citizen and add to counters that are not reset here. The
 * JSON methods change nothing: they join those counters to the manager's own statistics, and can
 * be called before any frame has bound.
 */
#include "app/CrowdReport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "city/PedestrianManager.h"
#include "city/VoiceSystemManager.h"
#include "world/city/CityScene.h"

namespace jv::app {

// Turns the plan's links round, from building to block and from light to node, so that the frame
// loop need not search the plan. Links outside the range are left out, and if two lights name one
// node the later one is kept. Only the layout's address is stored, so the layout must outlive its
// use in Frame.
void CrowdReport::Bind(PedestrianManager& mgr, const city::CityLayout& layout) {
    manager_ = &mgr;
    layout_ = &layout;
    buildingsOfBlock_.assign(layout.blocks.size(), {});
    for (size_t k = 0; k < layout.buildings.size(); ++k) {
        const int b = layout.buildings[k].block;
        if (b >= 0 && b < static_cast<int>(buildingsOfBlock_.size())) buildingsOfBlock_[static_cast<size_t>(b)].push_back(static_cast<int>(k));
    }
    lightOfNode_.assign(layout.nodes.size(), -1);
    for (size_t k = 0; k < layout.lights.size(); ++k) {
        const int n = layout.lights[k].node;
        if (n >= 0 && n < static_cast<int>(lightOfNode_.size())) lightOfNode_[static_cast<size_t>(n)] = static_cast<int>(k);
    }
    wasCrossing_.assign(mgr.pedestrianPool.size(), 0);
}

void CrowdReport::Frame() {
    if (!manager_) {
        PedestrianManager* mgr = PedestrianManager::Instance();
        CityMap* map = CityMap::Current();
        // Tried again each frame until all are there. An empty pool also waits, because Bind sizes
        // wasCrossing_ from it and the loop below goes no further than that size.
        if (!mgr || !map || !map->layout || mgr->pedestrianPool.empty()) return;
        Bind(*mgr, *map->layout);
    }
    PedestrianManager* mgr = manager_.get();
    if (!mgr) return;
    const city::CityLayout& c = *layout_;
    const double now = Time::timeAsDouble();
    const Vector3 head = mgr->playerCamera ? mgr->playerCamera->position() : Vector3::zero();

    for (size_t i = 0; i < mgr->pedestrianPool.size() && i < wasCrossing_.size(); ++i) {
        const QuestPedestrian* p = mgr->pedestrianPool[i].get();
        if (!p) continue;
        const bool crossing = p->IsActive() && p->IsCrossing();
        // Only the change from not crossing to crossing counts, so one crossing is judged once
        // however many frames it lasts.
        if (crossing && !wasCrossing_[i] && p->previousNode) {
            // The node it set off from: its name carries the index into the plan.
            const std::string& name = p->previousNode->gameObject()->name();
            // Skips the first five characters and reads the rest as a number: five characters
            // followed by "12" give node 12. A shorter name gives -1 and is not judged.
            const int node = name.size() > 5 ? std::atoi(name.c_str() + 5) : -1;
            if (node >= 0 && node < static_cast<int>(lightOfNode_.size()) && lightOfNode_[static_cast<size_t>(node)] >= 0) {
                const int inter = c.lights[static_cast<size_t>(lightOfNode_[static_cast<size_t>(node)])].intersection;
                // The light must be against the walker both now and at the previous frame's time,
                // so a start in the frame where the light changes is not counted.
                if (!c.WalkAt(inter, now) && !c.WalkAt(inter, lastTime_)) ++onRed_;
            }
        }
        // Stored before the inactive are skipped, so a citizen switched off in mid-crossing is
        // cleared and the next crossing from that pool slot counts as new.
        wasCrossing_[i] = crossing ? 1 : 0;
        if (!p->IsActive()) continue;

        const Vector3 pos = p->transform()->position();
        // Distance over the ground only; height is left out.
        const float d = std::sqrt((pos.x - head.x) * (pos.x - head.x) + (pos.z - head.z) * (pos.z - head.z));
        if (closest_ < 0.0f || d < closest_) closest_ = d;
        const int block = c.BlockAt(pos.x, pos.z);
        if (block >= 0) {
            for (int b : buildingsOfBlock_[static_cast<size_t>(block)]) {
                const city::Box& box = c.buildings[static_cast<size_t>(b)].box;
                const Vector3 mn = box.min(), mx = box.max();
                if (pos.x > mn.x && pos.x < mx.x && pos.z > mn.z && pos.z < mx.z) {
                    // Counts citizens per frame: one who stays inside for ten frames adds ten. The
                    // break keeps overlapping boxes from adding twice.
                    ++insideBuilding_;
                    break;
                }
            }
        }
        const float ground = block >= 0 ? c.params.sidewalkTop : c.params.roadTop;
        groundErrorMax_ = std::max(groundErrorMax_, std::fabs(pos.y - ground));
    }
    lastTime_ = now;
}

nlohmann::json CrowdReport::Json() const {
    nlohmann::json j;
    const PedestrianManager* mgr = manager_.get();
    if (!mgr) mgr = PedestrianManager::Instance();
    const CrowdStats s = mgr ? mgr->stats : CrowdStats{};
    j["pool"] = mgr ? mgr->pedestrianPool.size() : 0;
    j["active"] = mgr ? mgr->activePedestrians.size() : 0;
    j["active_max"] = s.activeMax;
    j["spawns"] = s.spawns;
    j["despawns"] = s.despawns;
    j["spawn_min_m"] = std::max(s.spawnMinMeters, 0.0f);
    j["node_arrivals"] = s.nodeArrivals;
    j["crossings"] = s.crossings;
    j["crossings_done"] = s.crossingsDone;
    j["crossing_waits"] = s.crossingWaits;
    j["crossings_on_red"] = onRed_;
    j["gave_up"] = s.gaveUp;
    j["give_way"] = s.giveWay;
    j["side_steps"] = s.sideSteps;
    j["moves_taken_back"] = s.movesTakenBack;
    // The starting value of -1 means nobody measured yet, and is reported as 0.
    j["closest_runner_m"] = std::max(closest_, 0.0f);
    j["inside_building"] = insideBuilding_;
    j["ground_error_max_m"] = groundErrorMax_;
    int controller = 0, mixer = 0, tinted = 0;
    if (mgr)
        for (const auto& r : mgr->pedestrianPool)
            if (const QuestPedestrian* p = r.get()) {
                // The controller is tested first, so a citizen with both counts once, and one with
                // neither is in neither figure. Inactive citizens count too.
                if (p->useController) ++controller;
                else if (p->mixerPlayable.IsValid()) ++mixer;
                if (p->appearance && !p->appearance->clothSlots().empty()) ++tinted;
            }
    j["anim_controller"] = controller;
    j["anim_mixer"] = mixer;
    j["builds"] = {{"thin", s.builds[0]}, {"normal", s.builds[1]}, {"heavy", s.builds[2]}};
    j["tinted"] = tinted;
    j["footsteps"] = s.footsteps;
    return j;
}

nlohmann::json CrowdReport::VoicesJson() const {
    nlohmann::json j;
    const VoiceSystemManager* v = VoiceSystemManager::Instance();
    j["language"] = v ? v->CurrentLanguageCode() : std::string();
    j["categories"] = v ? v->categorizedPhrases.size() : 0;
    int types[4] = {0, 0, 0, 0};
    const PedestrianManager* mgr = manager_.get();
    if (!mgr) mgr = PedestrianManager::Instance();
    if (mgr)
        for (const auto& r : mgr->pedestrianPool)
            if (const QuestPedestrian* p = r.get())
                if (p->assignedVoiceType >= 0 && p->assignedVoiceType < 4) ++types[p->assignedVoiceType];
    // Writes all four types, so a type that no citizen has still appears, with 0.
    for (int t = 0; t < 4; ++t) j["types"][VoiceTypeName(static_cast<VoiceType>(t))] = types[t];
    return j;
}

} // namespace jv::app
