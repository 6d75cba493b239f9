#include "world/rig/PlayerRig.h"

#include "platform/audio/AudioListener.h"
#include "platform/physics/CharacterController.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "platform/xr/XRHandMeshRenderer.h"
#include "world/rig/BandModel.h"
#include "world/rig/TrackedHandMesh.h"

namespace jv {

namespace {

GameObject* Child(const char* name, Transform* parent, Vector3 localPos = Vector3::zero()) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    go->transform()->SetLocalPosition(localPos);
    return go;
}

Material* Paint(const std::string& name, Color c) {
    Material* m = Material::Create(Shader::Standard(), name);
    m->SetColor(c);
    return m;
}

// A small visible stand-in for a controller: mesh only, no collider.
void Model(GameObject* go, Vector3 size, Color c) {
    go->transform()->SetLocalScale(size);
    go->AddComponent<MeshFilter>()->SetSharedMesh(Primitives::SharedMesh(PrimitiveType::Cube));
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(Paint("M_" + go->name(), c));
}

// A tracked hand: the hand, its skeleton and the hand mesh drawn on the skeleton's bones, in the hand-tracking
// layer's own look (the game dresses it in its own materials once the scene runs).
void TrackedHand(const char* name, Transform* anchor, Handedness side) {
    GameObject* go = Child(name, anchor);
    go->AddComponent<XRHand>(side);
    go->AddComponent<XRHandSkeleton>(side);
    auto* skin = go->AddComponent<SkinnedMeshRenderer>();
    skin->SetShadowCastingMode(ShadowCastingMode::Off);
    skin->SetSharedMaterials({Ref<Material>(Paint("M_HandPalm", {0.56f, 0.58f, 0.62f, 1.0f})),
                              Ref<Material>(Paint("M_HandFingers", {0.66f, 0.68f, 0.72f, 1.0f}))});
    go->AddComponent<XRHandMeshRenderer>(side)->SetSystemGestureMaterial(
        Paint("M_HandSystemGesture", {0.35f, 0.62f, 1.0f, 1.0f}));
    go->AddComponent<TrackedHandMesh>();
}

} // namespace

GameObject* BuildPlayerRig(Vector3 position, float yaw, int layer) {
    using N = PlayerRigNames;
    GameObject* root = GameObject::Create(N::Root);
    root->SetTag("Player");
    root->transform()->SetPositionAndRotation(position, Quaternion::Euler(0.0f, yaw, 0.0f));
    auto* cc = root->AddComponent<CharacterController>();
    cc->SetHeight(1.8f);
    cc->SetRadius(0.3f);
    cc->SetCenter({0.0f, 0.9f, 0.0f});
    cc->SetStepOffset(0.3f);

    Transform* space = Child(N::TrackingSpace, root->transform())->transform();
    GameObject* eye = Child(N::CenterEye, space, {0.0f, kEyeHeight, 0.0f});
    eye->SetTag("MainCamera");
    auto* cam = eye->AddComponent<Camera>();
    cam->SetNearClipPlane(0.05f);
    cam->SetFarClipPlane(1000.0f);
    eye->AddComponent<AudioListener>();

    GameObject* lc = Child(N::LeftController, space, {-0.2f, 1.0f, 0.2f});
    GameObject* rc = Child(N::RightController, space, {0.2f, 1.0f, 0.2f});
    Model(Child(N::LeftControllerModel, lc->transform()), {0.05f, 0.05f, 0.1f}, {0.2f, 0.2f, 0.22f});
    Model(Child(N::RightControllerModel, rc->transform()), {0.05f, 0.05f, 0.1f}, {0.2f, 0.2f, 0.22f});

    GameObject* lh = Child(N::LeftHand, space, {-0.2f, 1.0f, 0.2f});
    GameObject* rh = Child(N::RightHand, space, {0.2f, 1.0f, 0.2f});
    TrackedHand(N::LeftTrackedHand, lh->transform(), Handedness::Left);
    TrackedHand(N::RightTrackedHand, rh->transform(), Handedness::Right);
    // The wrist band model round the forearm; the watch takes it over and hides it once it has built its own.
    GameObject* band = BuildBandModel(N::Band, lh->transform(), {0.0f, 0.0f, -0.05f});
    band->transform()->SetLocalRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));

    root->SetLayerRecursively(layer);
    // Added last, once every anchor exists: the rig looks its anchors up under itself.
    root->AddComponent<XRRig>();
    // The head starts at rest height, so the first frame already sees the runner standing.
    Headset().SetHeadPose({0.0f, kEyeHeight, 0.0f}, Quaternion::identity());
    return root;
}

} // namespace jv
