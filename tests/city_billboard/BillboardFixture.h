#pragma once
// A street for billboards: a camera at the origin looking +z (the runner's head), an ad store of N plain
// images and a pool manager built from the game's billboard model.
#include <vector>

#include "city/BillboardAdManager.h"
#include "city/BillboardModel.h"
#include "city/BillboardPool.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/Random.h"
#include "support/EngineFixture.h"

namespace jv::test {

using namespace jv::billboard;

class BillboardTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LayerMask::SetLayerName(11, "Buildings");
        Random::InitState(5);
    }

    GameObject* MakeCamera(float yaw = 0.0f) {
        GameObject* go = GameObject::Create("Head");
        go->SetTag("MainCamera");
        go->transform()->SetRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
        cam = go->AddComponent<Camera>();
        return go;
    }

    BillboardAdManager* MakeAds(int n) {
        GameObject* go = GameObject::Create("Ads");
        go->SetActive(false);
        auto* ads = go->AddComponent<BillboardAdManager>();
        for (int i = 0; i < n; ++i) {
            Texture2D* t = Texture2D::Create(4, 4);
            t->SetName("ad" + std::to_string(i));
            images.push_back(t);
            ads->defaultAds.emplace_back(t);
        }
        go->SetActive(true);
        return ads;
    }

    BillboardAnchor* MakeAnchor(Vector3 p, float yaw = 180.0f) {
        GameObject* go = GameObject::Create("Anchor");
        go->transform()->SetPositionAndRotation(p, Quaternion::Euler(0.0f, yaw, 0.0f));
        return go->AddComponent<BillboardAnchor>();
    }

    // The pool, woken with its settings in place; Start runs at the next frame.
    BillboardPoolManager* MakePool(int size = 16, bool withTemplate = true) {
        GameObject* go = GameObject::Create("Pool");
        go->SetActive(false);
        pool = go->AddComponent<BillboardPoolManager>();
        pool->poolSize = size;
        if (withTemplate) pool->billboardPrefab = BuildPooledBillboard;
        go->SetActive(true);
        return pool;
    }

    // Eight images, the camera, one anchor 30 m ahead and the pool after its first pass: the copy there.
    BillboardPooledInstance* OneCopyAhead(BillboardAnchor** anchor = nullptr) {
        MakeAds(8);
        MakeCamera();
        BillboardAnchor* a = MakeAnchor({0, 0, 30});
        if (anchor) *anchor = a;
        MakePool();
        engine->Step(1.0f / 72.0f);
        for (auto& p : pool->pool()) p->minDisplayInterval = p->maxDisplayInterval = 5.0f;
        pool->UpdateBillboardCulling();
        return a->currentInstance.get();
    }

    Camera* cam = nullptr;
    BillboardPoolManager* pool = nullptr;
    std::vector<Texture2D*> images;
};

} // namespace jv::test
