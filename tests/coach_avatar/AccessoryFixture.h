#pragma once
// A synthetic coach for the accessories: a root, a head bone (turned and scaled, or plain) and a left forearm
// bone, and skinned "Body"/"Hair" parts whose vertices are given as points in the head's frame (the parts
// hang under the root in a pose of their own, so the points travel part -> world -> head).
#include <gtest/gtest.h>

#include <vector>

#include "coach/CoachFitnessAccessories.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "support/EngineFixture.h"

namespace jv::test {

class AccessoryTest : public EngineTest {
protected:
    using CFA = CoachFitnessAccessories;

    // `turned`: the head bone is rotated and scaled; otherwise it sits at the root's origin unturned, so
    // points reach it exactly.
    GameObject* MakeModel(bool withHead = true, bool turned = true) {
        root = GameObject::Create("Synth");
        GameObject* hips = GameObject::Create("Rig:Hips");
        hips->transform()->SetParent(root->transform(), false);
        if (withHead) {
            GameObject* h = GameObject::Create("Rig:Head");
            h->transform()->SetParent(hips->transform(), false);
            if (turned) {
                h->transform()->SetLocalPosition({0.1f, 1.5f, -0.2f});
                h->transform()->SetLocalRotation(Quaternion::Euler(12.0f, 35.0f, -8.0f));
                h->transform()->SetLocalScale({1.25f, 1.25f, 1.25f});
            }
            head = h->transform();
        }
        GameObject* arm = GameObject::Create("Rig:LeftForeArm");
        arm->transform()->SetParent(hips->transform(), false);
        arm->transform()->SetLocalPosition({-0.3f, 1.1f, 0.0f});
        forearm = arm->transform();
        return root;
    }

    // A skinned part whose vertices sit at these head-frame points.
    SkinnedMeshRenderer* AddPart(const char* name, const std::vector<Vector3>& headPoints) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(root->transform(), false);
        if (head && head->localScale().x != 1.0f) {
            go->transform()->SetLocalPosition({-0.4f, 0.3f, 0.7f});
            go->transform()->SetLocalRotation(Quaternion::Euler(0.0f, -20.0f, 5.0f));
        }
        std::vector<Vector3> local;
        for (const Vector3& p : headPoints)
            local.push_back(go->transform()->InverseTransformPoint(head ? head->TransformPoint(p) : p));
        Mesh* mesh = Mesh::Create(std::string(name) + "_Mesh");
        mesh->SetVertices(local);
        auto* r = go->AddComponent<SkinnedMeshRenderer>();
        r->SetSharedMesh(mesh);
        return r;
    }

    GameObject* root = nullptr;
    Transform* head = nullptr;
    Transform* forearm = nullptr;
};

} // namespace jv::test
