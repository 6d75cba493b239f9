#include "world/rig/TrackedHandMesh.h"

#include <algorithm>
#include <vector>

#include "platform/xr/XR.h"
#include "world/humanoid/SkinBuilder.h"

namespace jv {

JV_REGISTER_COMPONENT(TrackedHandMesh);

namespace {

// Half widths (across, thick) of a finger joint's box, m.
constexpr float kFingerHalf = 0.0075f, kFingerThick = 0.0065f;
constexpr float kThumbHalf = 0.0085f, kThumbThick = 0.0075f;
constexpr float kPalmThick = 0.011f;

bool IsThumb(HandBone b) { return b >= HandBone::Thumb0 && b <= HandBone::Thumb3; }

} // namespace

void TrackedHandMesh::Start() {
    hand_ = Ref<XRHand>(GetComponent<XRHand>());
    skeleton_ = Ref<XRHandSkeleton>(GetComponent<XRHandSkeleton>());
    skin_ = Ref<SkinnedMeshRenderer>(GetComponent<SkinnedMeshRenderer>());
}

void TrackedHandMesh::Update() {
    SkinnedMeshRenderer* skin = skin_.get();
    if (!skin) return;
    if (!built_)
        if (XRHandSkeleton* s = skeleton_.get(); s && s->isInitialized()) Build(*s, *skin);
    // Untracked, the hand's anchor follows the controller: a hand drawn there would float over it.
    const XRHand* h = hand_.get();
    const bool show = built_ && h && h->isTracked();
    if (skin->enabled() != show) skin->SetEnabled(show);
}

void TrackedHandMesh::OnDestroy() {
    if (Mesh* m = mesh_.get()) Object::Destroy(m);
}

void TrackedHandMesh::Build(XRHandSkeleton& skeleton, SkinnedMeshRenderer& skin) {
    const auto& bones = skeleton.bones();
    std::vector<Ref<Transform>> skinBones;
    std::vector<Matrix4x4> bindposes;
    skinBones.reserve(bones.size());
    bindposes.reserve(bones.size());
    for (const XRHandSkeleton::Bone& b : bones) {
        skinBones.push_back(b.transform);
        Transform* t = b.transform.get();
        bindposes.push_back(t ? t->worldToLocalMatrix() * transform()->localToWorldMatrix() : Matrix4x4::identity());
    }

    SkinBuilder builder(2);
    // A box laid from a bone toward a point of its own space, carried into the mesh's space as the bone
    // stands now (the bind pose).
    auto part = [&](int index, Vector3 lo, Vector3 hi, Quaternion turn, int slot) {
        const size_t first = builder.vertices.size();
        builder.Box(lo, hi, index, slot);
        const Matrix4x4 toMesh = bindposes[static_cast<size_t>(index)].inverse() * Matrix4x4::Rotate(turn);
        for (size_t k = first; k < builder.vertices.size(); ++k) {
            builder.vertices[k] = toMesh.MultiplyPoint3x4(builder.vertices[k]);
            builder.normals[k] = toMesh.MultiplyVector(builder.normals[k]).normalized();
        }
    };

    Transform* wrist = skeleton.FindBone(HandBone::WristRoot);
    for (size_t i = 0; i < bones.size(); ++i) {
        const HandBone id = bones[i].id;
        Transform* t = bones[i].transform.get();
        if (!t || id == HandBone::WristRoot || id == HandBone::ForearmStub) continue;
        // Each joint reaches to its child joint (a tip bone ends its finger and has none).
        Transform* child = nullptr;
        for (const XRHandSkeleton::Bone& c : bones)
            if (c.id != id && HandBoneParent(c.id) == id) child = c.transform.get();
        if (!child) continue;
        const Vector3 reach = child->localPosition();
        const float length = reach.magnitude();
        if (length < 1e-4f) continue;
        const bool thumb = IsThumb(id);
        const float w = thumb ? kThumbHalf : kFingerHalf, h = thumb ? kThumbThick : kFingerThick;
        // Ending a little short of the next joint, so the knuckles show as gaps.
        part(static_cast<int>(i), {-w, -h, -0.002f}, {w, h, length - 0.0015f},
             Quaternion::LookRotation(reach / length, Vector3::up()), TrackedHandMesh::kFingerSlot);
    }
    if (wrist) {
        // The palm spans the knuckles the wrist carries, from just behind the wrist joint.
        Vector3 lo{0.0f, -kPalmThick, -0.015f}, hi{0.0f, kPalmThick, 0.0f};
        for (const XRHandSkeleton::Bone& c : bones) {
            if (c.id == HandBone::WristRoot || HandBoneParent(c.id) != HandBone::WristRoot || IsThumb(c.id) ||
                c.id == HandBone::ForearmStub || !c.transform)
                continue;
            const Vector3 p = c.transform->localPosition();
            lo.x = std::min(lo.x, p.x - kFingerHalf);
            hi.x = std::max(hi.x, p.x + kFingerHalf);
            hi.z = std::max(hi.z, p.z);
        }
        const int index = static_cast<int>(std::find_if(bones.begin(), bones.end(), [](const XRHandSkeleton::Bone& b) {
                                               return b.id == HandBone::WristRoot;
                                           }) - bones.begin());
        part(index, lo, hi, Quaternion::identity(), TrackedHandMesh::kPalmSlot);
    }

    Mesh* mesh = builder.Finish(gameObject()->name() + "_Hand", bindposes);
    mesh_ = Ref<Mesh>(mesh);
    skin.SetSharedMesh(mesh);
    skin.SetBones(std::move(skinBones));
    skin.SetRootBone(wrist);
    built_ = true;
}

} // namespace jv
