/*
 * Holds the whole state of the sky flights: tunable settings, a pool of vehicle records stored by
 * value, and a single pointer to the active record, which leaves room for one flight at a time.
 * Awake, Start and Update are the engine's entry points. Each Create function hands back one
 * vehicle record by value, and the spawn functions narrow the choice step by step, from a random
 * vehicle to a type to one given record. The meshes come from static functions that pass plain
 * position and triangle lists between them.
 */
#pragma once
// Sky traffic: now and then one aircraft (hot-air balloon, airliner, advertising blimp, city helicopter or
// patrol drone) crosses the view high ahead of the runner and vanishes once it has been seen and has flown
// past, or when it never comes into view. The five vehicles are built once from meshes made in code and
// kept hidden in a pool; each spawn draws a livery of two colours.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Statics.h"

namespace jv::sky {

class SkyTrafficDirector final : public Component {
    JV_COMPONENT(SkyTrafficDirector)
public:
    // The values are fixed because a kind also travels as a plain int, in Stats::lastKind;
    // renumbering would change what a reader of that number sees.
    enum class VehicleType : int32_t { HotAirBalloon = 0, CommercialAirliner = 1, AdvertisingBlimp = 2, CityHelicopter = 3, PatrolDrone = 4 };

    struct ColorPalette {
        std::string name;
        Color primary;
        Color secondary;
    };

    // One pooled aircraft: its scene handles, its livery choices and the progress of its current
    // flight. The flight fields outlive a flight along with the record, so a reused vehicle must
    // have them reset before it sets off again.
    struct PooledVehicle {
        VehicleType type = VehicleType::HotAirBalloon;
        Ref<GameObject> root;
        Ref<Transform> transform;
        Ref<Renderer> primaryRenderer;
        Ref<Renderer> secondaryRenderer;
        std::vector<Ref<Renderer>> allRenderers;
        Ref<Transform> spinningRotor;
        Ref<Transform> contrail;
        float baseAltitude = 0.0f;
        float speed = 0.0f;
        std::vector<ColorPalette> palettes;
        Vector3 startPos;
        Vector3 endPos;
        // Both distances start at 0, so a progress ratio has no meaning until the path's length
        // has been set: 0 / 0 is not a number, and comparisons with it are false.
        float totalDistance = 0.0f;
        float traveledDistance = 0.0f;
        bool isRenderersVisible = false;
        // Kept apart from isRenderersVisible, since one is about the present and the other about
        // the flight so far: an aircraft can be out of view now and still have been seen.
        bool hasEnteredCameraView = false;
        float timeOutOfCameraView = 0.0f;
    };

    // Settings.
    Ref<Transform> playerCamera;
    float forwardDistance = 180.0f;
    float lateralSpan = 330.0f;
    float firstSpawnDelay = 12.0f;
    float minInterval = 40.0f;
    float maxInterval = 80.0f;
    bool triggerSpawnNow = false;

    // What the host reports: flights started, ended unseen, ended after being seen, frames shown.
    struct Stats {
        long spawns = 0;
        long withdrawnUnseen = 0;
        long despawnedSeen = 0;
        long visibleFrames = 0;
        // -1 lies outside VehicleType's range of 0 to 4, so it cannot be mistaken for the balloon,
        // which is 0.
        int lastKind = -1;
    };
    Stats stats;

    static SkyTrafficDirector* Instance() { return instance_.get().get(); }

    void Awake() override;
    void Start() override;
    void Update() override;

    void UpdateCameraReference();
    void CreateSharedMaterials();
    void BuildVehiclePool();
    PooledVehicle CreateHotAirBalloon();
    PooledVehicle CreateCommercialAirliner();
    PooledVehicle CreateAdvertisingBlimp();
    PooledVehicle CreateCityHelicopter();
    PooledVehicle CreatePatrolDrone();
    void SpawnRandomVehicle();
    void SpawnVehicleType(VehicleType type);
    // Takes the record by reference, so the flight changes the pooled vehicle itself; a copy would
    // leave the pool's own entry untouched.
    void SpawnVehicle(PooledVehicle& v);
    void DespawnActiveVehicle();
    void UpdateFrustumVisibilityAndDespawn(float progress);
    void SetVehicleRenderersVisible(PooledVehicle& v, bool visible);

    const std::vector<PooledVehicle>& vehiclePool() const { return vehiclePool_; }
    // Null while nothing is active. The method is const but the pointer is not, so a caller can
    // alter the vehicle in flight through it.
    PooledVehicle* activeVehicle() const { return activeVehicle_; }
    float cooldownTimer() const { return cooldownTimer_; }
    Camera* cachedCam() const { return cachedCam_.get(); }
    Material* sharedMaterial(int i) const;

    // ---- the meshes, made in code (they use none of the director's state) ----
    using Positions = std::vector<Vector3>;
    using Triangles = std::vector<int>;
    static void AddOctagonalCylinder(Positions& v, Triangles& t, Vector3 c, float rx, float rz, float height);
    static void AddOctagonalRing(Positions& v, Triangles& t, Vector3 c, float outerRadius, float innerRadius, float height);
    static void AddThinRod(Positions& v, Triangles& t, Vector3 a, Vector3 b, float radius);
    static void AddRing(Positions& v, int segs, float rx, float ry, float z);
    // One segs serves both rings, so they must have been added with the same count; rings of 8 and
    // 12 points could not be paired one to one. This step gets no positions, only indices, so it
    // depends on where the rings sit in the list.
    static void BridgeRings(Triangles& t, int rA, int rB, int segs);
    static void AddFlatWing(Positions& v, Triangles& t, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3);
    static void AddBox(Positions& v, Triangles& t, Vector3 c, Vector3 size);

    static Mesh* GenerateTeardropBalloon(int segs, int rings, bool isEvenGore);
    static Mesh* GenerateBalloonBasketWithCables();
    static Mesh* GenerateRefinedFuselage();
    static Mesh* GenerateRefinedWingsAndTail();
    static Mesh* GenerateAirlinerEnginesAndCockpit();
    static Mesh* GenerateRefinedContrails();
    static Mesh* GenerateTaperedSphere(int segments, int rings);
    static Mesh* GenerateRefinedBlimpDetails();
    static Mesh* GenerateBlimpBillboardPanels();
    static Mesh* GenerateRefinedHeliFuselage();
    static Mesh* GenerateRefinedHeliLivery();
    static Mesh* GenerateRefinedHeliSkidsAndGlass();
    static Mesh* GenerateRefined4BladeRotor(float diameter);
    static Mesh* GenerateRefinedDroneChassis();
    static Mesh* GenerateRefinedDroneRings();
    static Mesh* GenerateDroneVisorMesh();
    static Mesh* GenerateRefinedDroneProps();

private:
    // Declared only, which is enough for the reference parameter of Build; code that fills or
    // reads the list needs the full definition first.
    struct PartSpec;
    PooledVehicle Build(VehicleType type, const char* rootName, float scale, float altitude, float speed,
                        const std::vector<PartSpec>& parts, std::vector<ColorPalette> palettes);
    void EndFlight();

    std::vector<PooledVehicle> vehiclePool_;
    // A raw pointer that owns nothing. If it points into vehiclePool_, growing, clearing or
    // reallocating that vector leaves it dangling, so the pool must stay put during a flight.
    PooledVehicle* activeVehicle_ = nullptr;
    float cooldownTimer_ = 0.0f;
    Ref<Material> sharedPrimaryMat, sharedSecondaryMat, sharedDarkMat, sharedGlassMat, sharedContrailMat;
    Ref<Camera> cachedCam_;
    bool duplicate_ = false;
    // An inline static, so the header itself defines it and no source file needs to.
    static inline EngineStatic<Ref<SkyTrafficDirector>> instance_;
};

const char* VehicleTypeName(SkyTrafficDirector::VehicleType t);

} // namespace jv::sky
