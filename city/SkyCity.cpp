/*
 * Adds one sky traffic director to the city as a build step and, for the host's report, sums the
 * geometry of its pool and the flight counters. The report only reads from the director, and gives
 * zeros and "none" when there isn't one.
 */
#include "city/SkyCity.h"

#include <nlohmann/json.hpp>

#include "city/SkyTrafficDirector.h"
#include "platform/render/MeshFilter.h"
#include "world/city/CityScene.h"

namespace jv::sky {

namespace {

// The constant exists for its initializer, which registers the step during static initialization;
// the comma expression gives it a bool to hold.
const bool g_registered = (CityScene::AddBuildStep(21,
                                                   [](CityMap&) {
                                                       GameObject::Create("SkyTraffic")->AddComponent<SkyTrafficDirector>();
                                                   }),
                           true);

} // namespace

void ReportSky(nlohmann::json& out) {
    nlohmann::json s;
    SkyTrafficDirector* d = SkyTrafficDirector::Instance();
    long meshes = 0, vertices = 0, triangles = 0;
    if (d)
        for (const auto& v : d->vehiclePool()) {
            if (!v.root) continue;
            std::vector<MeshFilter*> filters;
            // The true flag takes in inactive objects too, which matters because parked vehicles
            // have inactive roots.
            v.root->GetComponentsInChildren(filters, true);
            for (MeshFilter* f : filters)
                if (Mesh* m = f->sharedMesh()) {
                    ++meshes;
                    vertices += m->vertexCount();
                    for (int i = 0; i < m->subMeshCount(); ++i) triangles += static_cast<long>(m->GetTriangles(i).size() / 3);
                }
        }
    s["meshes"] = meshes;
    s["vertices"] = vertices;
    s["triangles"] = triangles;
    s["spawns"] = d ? d->stats.spawns : 0;
    s["withdrawn_unseen"] = d ? d->stats.withdrawnUnseen : 0;
    s["despawned_seen"] = d ? d->stats.despawnedSeen : 0;
    s["flying"] = d && d->activeVehicle() ? 1 : 0;
    s["kind"] = d && d->stats.lastKind >= 0 ? VehicleTypeName(static_cast<SkyTrafficDirector::VehicleType>(d->stats.lastKind)) : "none";
    s["visible_frames"] = d ? d->stats.visibleFrames : 0;
    out["sky"] = s;
}

} // namespace jv::sky
