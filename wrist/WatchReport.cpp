/*
 * Fills the host's JSON object from the live watch, writing the same keys whether or not a watch
 * exists. The chain from display to mount to watch object can end at any step; the later pointers
 * are then null and their keys fall back to false, zero or empty values.
 */
#include "wrist/WatchReport.h"

#include <nlohmann/json.hpp>

#include "platform/render/Renderer.h"
#include "platform/text/RichText.h"
#include "platform/ui/Text.h"
#include "wrist/SmartbandMount.h"
#include "wrist/SmartbandStatsSync.h"

namespace jv::watch {

void ReportWatch(nlohmann::json& out) {
    SmartbandStatsSync* s = SmartbandStatsSync::Instance();
    SmartbandMount* m = s ? s->GetComponent<SmartbandMount>() : nullptr;
    GameObject* w = m ? m->WatchObject() : nullptr;
    const bool shown = w && w->activeInHierarchy();
    out["watch_present"] = w != nullptr;
    // shown implies that w, and so m, is not null, which makes the call on m valid.
    out["watch_mount"] = !shown ? "none" : m->IsOnHand() ? "hand" : "controller";
    out["watch_parent"] = w && w->transform()->parent() ? w->transform()->parent()->gameObject()->name() : "";
    out["watch_shown"] = shown;
    out["watch_hr"] = s ? s->CurrentHeartRate() : 0.0f;
    out["watch_kcal"] = s ? s->TotalCaloriesKcal() : 0.0f;
    nlohmann::json lines = nlohmann::json::array();
    // An unbound line still adds an empty string, so each line keeps its position in the array.
    if (s)
        for (const Ref<Text>* t : {&s->txtLogoHeader, &s->txtHydration, &s->txtEnergy, &s->timeRemainingText,
                                   &s->stepsText})
            lines.push_back(*t ? StripRichText((*t)->text()) : std::string());
    out["watch_lines"] = lines;
    // The band model's own meshes: shown only until a watch exists.
    bool bandVisible = false;
    if (s) {
        std::vector<Renderer*> own;
        s->GetComponentsInChildren(own, false);
        for (Renderer* r : own) bandVisible = bandVisible || r->enabled();
    }
    out["watch_band_visible"] = bandVisible;
    out["watch_pose"] = m ? m->PoseString() : "";
}

} // namespace jv::watch
