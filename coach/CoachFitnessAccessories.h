#pragma once
// The coach's accessories: a headgear, eyewear and one extra item per coach and scene, rolled with the look
// and built on the model when it is dressed. Every accessory is a mesh made in code, the band, cap and
// headphone arch fitted to the coach's own posed head and hair, in the head bone's frame (x right, y up,
// z forward, metres).
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "coach/CoachStyles.h"
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Engine.h"

namespace jv {

class CoachFitnessAccessories {
public:
    enum class HeadgearType : int { None = 0, Hairband = 1, RunningCap = 2, SunVisor = 3 };
    enum class EyewearType : int { None = 0, Sunglasses = 1, SportShield = 2 };
    enum class ExtraGearType : int { None = 0, SportHeadphones = 1, GpsSportWatch = 2 };

    struct AccessoryLoadout {
        HeadgearType headgear = HeadgearType::None;
        EyewearType eyewear = EyewearType::None;
        ExtraGearType extraGear = ExtraGearType::None;
        int lensColorVariant = 0;
        bool HasAny() const {
            return headgear != HeadgearType::None || eyewear != EyewearType::None || extraGear != ExtraGearType::None;
        }
        // The worn items joined with " + ", in the current language; "Nessun accessorio" for none.
        std::string GetSummaryLabel(bool isFemale) const;
    };

    // Where the roll's random numbers come from; the game uses the shared generator.
    class Draws {
    public:
        virtual ~Draws() = default;
        virtual int LensVariant() = 0; // 0..11
        virtual float Unit() = 0;      // [0, 1)
    };

    // Head-frame places of each coach's cap, hairband and headphones.
    static const Vector3 SaraCapCenter;
    static const Quaternion SaraCapRot;
    static const Vector3 AdamCapCenter;
    static const Quaternion AdamCapRot;
    static const Vector3 SaraHairbandCenter;
    static const Quaternion SaraHairbandRot;
    static const Vector3 SaraEarCenter;
    static const Vector3 AdamEarCenter;

    static const std::array<Color, 6> SportMirrorColors;
    static const std::array<Color, 5> DarkSunglassColors;

    // Container names start with this; clearing removes every object whose name does.
    static constexpr std::string_view kRootPrefix = "CoachFitnessAccessories_Root";

    // Built once per coach and kept while the engine lives (the fitted ones from the first model measured).
    struct MeshCache {
        std::vector<float> _saraHairbandContour, _saraCapContour, _adamCapContour;
        Ref<Mesh> _saraHairbandMesh, _saraVisorBandMesh, _adamVisorBandMesh, _saraCapCrownMesh, _adamCapCrownMesh,
            _curvedBrimMesh, _sunglassesFrameMesh, _sunglassesLensesMesh, _sportShieldLensMesh, _sportShieldBrowMesh,
            _templeArmLeftMesh, _templeArmRightMesh, _earcupMesh, _saraHeadphoneArcMesh, _adamHeadphoneArcMesh,
            _wristStrapMesh;
    };
    static const MeshCache& Cache();

    // ---- the set and its assembly

    static AccessoryLoadout RollRandomLoadout(bool isFemale, float chancePerSlot);
    static AccessoryLoadout RollRandomLoadout(bool isFemale, float chancePerSlot, Draws& draws);
    // Clears the model's accessories and builds the set; every material made goes into `materials`.
    static void ApplyAccessoriesToCoach(GameObject* root, bool isFemale, const AccessoryLoadout& loadout,
                                        const CoachOutfitStyle& outfit, const CoachShoeStyle& shoe,
                                        std::vector<Ref<Material>>& materials);
    static void ClearExistingAccessories(GameObject* root);
    // Depth first from the root itself, inactive nodes included, letter case ignored.
    static Transform* FindBoneEndingWith(Transform* root, std::string_view suffix);
    static void EnsureProceduralMeshes(GameObject* root, Transform* head, bool isFemale);
    static Material* CreateAccessoryMaterial(const std::string& name, Color color, float smoothness, float metallic,
                                             Color emissionColor, std::vector<Ref<Material>>* collector);
    static void BuildHeadgear(Transform* head, bool isFemale, HeadgearType type, Material* primary,
                              Material* secondary, Material* accent);
    static void BuildEyewear(Transform* head, bool isFemale, EyewearType type, Material* darkFrame, Material* accent,
                             Material* darkLens, Material* mirrorLens);
    static void BuildSportHeadphones(Transform* head, bool isFemale, bool wearingCap, Material* darkFrame,
                                     Material* accent);
    static void BuildGpsSportWatch(Transform* forearm, bool isFemale, Material* strap, Material* darkFrame,
                                   Material* screen);
    static GameObject* CreateContainer(Transform* parent, const std::string& name);
    static GameObject* CreateMeshPart(const std::string& name, Transform* parent, Mesh* mesh, Material* material);
    // Live mesh parts under the model's accessory containers.
    static int CountAccessoryParts(GameObject* root);

    // ---- the meshes

    static std::vector<float> MeasurePlaneRadialContour(GameObject* coachRoot, Transform* headBone,
                                                        Vector3 planeCenterInHead, Quaternion planeRotInHead,
                                                        float halfSliceHeight, bool isFemale);
    static Mesh* BuildContouredBandMesh(const std::vector<float>& contourRadii, float innerClearance,
                                        float outerClearance);
    static Mesh* BuildFittedCapDomeMesh(GameObject* coachRoot, Transform* headBone, Vector3 planeCenterInHead,
                                        Quaternion planeRotInHead, const std::vector<float>& baseContour,
                                        float clearance);
    static Mesh* BuildContouredOverHeadArcMesh(GameObject* coachRoot, Transform* headBone, Vector3 earCenterInHead,
                                               float earX);
    static Mesh* BuildCurvedVisorBrimMesh(int segments);
    static void BuildCurvedSunglassesMeshes(Mesh*& frameMesh, Mesh*& lensesMesh);
    static void BuildCurvedSportShieldMeshes(Mesh*& shieldLensMesh, Mesh*& browFrameMesh);
    static Mesh* BuildSculptedTempleArmMesh(float sideSign);
    static Mesh* BuildRoundedDiscMesh(int segments);
    static Mesh* BuildUniformRingMesh(int segments, float innerRatio, float height);
    static void AddQuad(std::vector<int>& tris, int a, int b, int c, int d);
    static void AppendCurvedBar(std::vector<Vector3>& verts, std::vector<int>& tris, float xStart, float xEnd,
                                float yBot, float yTop, float zFrontOffset, float zBackOffset, int segments,
                                float refHalfWidth, float refWrapDepth);
};

} // namespace jv
