#pragma once
// The billboard models, built in code: the pooled prism billboard (twelve slats, frame, bracket, backing)
// and the stand-alone rotating prism boards at the city's prism places.
#include <array>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"
#include "platform/scene/GameObject.h"

namespace jv::billboard {

inline constexpr int kPooledSlats = 12;
inline constexpr float kBoardWidth = 6.45f;
inline constexpr float kBoardHeight = 3.82f;
inline constexpr float kBoardCentreY = 4.01f;

// An upright three-sided prism around the local y axis, faces 0, 1, 2 as sub-meshes 0, 1, 2; at rest
// face 1 looks along +z and a turn of +120 degrees brings face 0 to the front, then face 2. Each face shows
// the texture strip u0..u1 (as seen from the front), bottom to top.
Mesh* BuildPrismSlatMesh(float faceWidth, float height, float centreY, float u0, float u1);

// Materials and meshes the pooled copies share; made once per engine by the first call.
struct PooledBillboardParts {
    std::array<Material*, 3> faces{};
    Material* frame = nullptr;
    Material* backing = nullptr;
    std::array<Mesh*, kPooledSlats> slats{};
    Mesh* frameMesh = nullptr;
    Mesh* bracketMesh = nullptr;
};
const PooledBillboardParts& SharedPooledParts();

// One pooled billboard: "AdvertisementPart_00".."_11", "Box", "Pole", "Billboard_Pooled_VR", no colliders,
// the board centred 4.01 m above the origin.
GameObject* BuildPooledBillboard();

// Turns a prism place into a stand-alone board: seven prisms with the three images, a frame and a small
// label naming the turn order, with its cycler.
void BuildPrismBoard(GameObject* place, Texture* ad1, Texture* ad2, Texture* ad3);

// The shader of posters: unlit and textured, so that the images read the same on every facade.
const Shader* PosterShader();

} // namespace jv::billboard
