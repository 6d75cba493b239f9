/*
 * Builds a pigeon from code-made meshes, flaps its wings, packs the flock settings and renders the
 * flock's sound loop. PigeonFlockTemplate hands BuildPigeon over as birdPref, so a flock calls it
 * once for each bird it makes. Those birds share the meshes and materials from Parts(), while each
 * has its own BirdWings turning its two shoulder pivots. SynthesiseFlockSound stands apart: it
 * mixes noise bursts and tones into one buffer and makes a clip of it.
 */
#include "city/BirdModel.h"

#include <cmath>
#include <vector>

#include "platform/math/Mathf.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Random.h"
#include "platform/scene/Statics.h"

namespace jv::birds {

JV_REGISTER_COMPONENT(BirdWings);

namespace {

struct PigeonParts {
    Mesh* body = nullptr;
    Mesh* wing = nullptr;
    Material* plumage = nullptr;
    Material* wingGrey = nullptr;
};
EngineStatic<PigeonParts> g_pigeon;

// A closed double pyramid (octahedron) around c with half sizes along x, up, down and z front, back.
void Octahedron(std::vector<Vector3>& v, std::vector<int>& t, Vector3 c, float hx, float up, float down, float front, float back) {
    // Indices are offset by the vertices already in v, so several shapes fit in one mesh: the
    // head, added second, starts at 6 and its top apex is 6 + 4 = 10.
    const int s = static_cast<int>(v.size());
    v.insert(v.end(), {c + Vector3(0, 0, front), c + Vector3(hx, 0, 0), c + Vector3(0, 0, -back), c + Vector3(-hx, 0, 0),
                       c + Vector3(0, up, 0), c + Vector3(0, -down, 0)});
    const int ring[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        const int a = s + ring[i], b = s + ring[(i + 1) % 4];
        t.insert(t.end(), {s + 4, a, b}); // top half, fronts outward
        t.insert(t.end(), {s + 5, b, a}); // bottom half
    }
}

const PigeonParts& Parts() {
    PigeonParts& p = g_pigeon.get();
    // The body stands for the whole set, as all four parts are made in the same pass; a dead body
    // mesh makes everything be built again.
    if (p.body && p.body->alive()) return p;
    std::vector<Vector3> v;
    std::vector<int> t;
    Octahedron(v, t, {0, 0, 0}, 0.16f, 0.17f, 0.15f, 0.38f, 0.55f);      // body, tail behind
    Octahedron(v, t, {0, 0.16f, 0.36f}, 0.09f, 0.1f, 0.07f, 0.14f, 0.08f); // head, beak ahead
    p.body = Mesh::Create("Proc_PigeonBody");
    p.body->SetVertices(std::move(v));
    p.body->SetTriangles(std::move(t), 0);
    p.body->RecalculateNormals();
    // One wing, from the shoulder outward along +x; both faces.
    p.wing = Mesh::Create("Proc_PigeonWing");
    p.wing->SetVertices({{0, 0, 0.18f}, {0.55f, 0, 0.16f}, {1.0f, 0, -0.05f}, {0.7f, 0, -0.28f}, {0, 0, -0.2f}});
    // The wing is flat, so its three triangles are listed again in reverse order to show from the
    // other side as well.
    p.wing->SetTriangles({0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 2, 1, 0, 3, 2, 0, 4, 3}, 0);
    p.wing->RecalculateNormals();
    p.plumage = Material::Create(Shader::Standard(), "M_Pigeon");
    p.plumage->SetColor({0.48f, 0.5f, 0.56f, 1.0f});
    p.wingGrey = Material::Create(Shader::Standard(), "M_PigeonWing");
    p.wingGrey->SetColor({0.36f, 0.38f, 0.44f, 1.0f});
    return p;
}

} // namespace

// A random starting phase keeps the birds of a flock from flapping in step.
void BirdWings::Start() { phase_ = Random::value() * 6.2831853f; }

void BirdWings::Update() {
    phase_ += Time::deltaTime() * beatsPerSecond * 6.2831853f;
    if (phase_ > 6.2831853f) phase_ -= 6.2831853f;
    const float a = amplitude * std::sin(phase_);
    // The wings point opposite ways, so they need opposite angles to rise together: at a = 38 the
    // right tip (+x) turns by +38 degrees and the left tip (-x) by -38.
    if (left) left->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, -a));
    if (right) right->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, a));
}

GameObject* BuildPigeon() {
    const PigeonParts& p = Parts();
    GameObject* bird = GameObject::Create("Bird");
    bird->AddComponent<MeshFilter>()->SetSharedMesh(p.body);
    bird->AddComponent<MeshRenderer>()->SetSharedMaterial(p.plumage);
    auto* wings = bird->AddComponent<BirdWings>();
    for (int side = 0; side < 2; ++side) {
        GameObject* w = GameObject::Create(side == 0 ? "Wing_L" : "Wing_R");
        w->transform()->SetParent(bird->transform(), false);
        w->transform()->SetLocalPosition({side == 0 ? -0.1f : 0.1f, 0.08f, 0.0f});
        // The left wing is the right one mirrored: a half turn about z.
        GameObject* blade = GameObject::Create("Feathers");
        blade->transform()->SetParent(w->transform(), false);
        // The half turn sits on this child because BirdWings overwrites the pivot's own rotation
        // each frame. It takes (x, 0, z) to (-x, 0, z), a true mirror only because the wing has no
        // height.
        if (side == 0) blade->transform()->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, 180.0f));
        blade->AddComponent<MeshFilter>()->SetSharedMesh(p.wing);
        blade->AddComponent<MeshRenderer>()->SetSharedMaterial(p.wingGrey);
        (side == 0 ? wings->left : wings->right) = w->transform();
    }
    return bird;
}

FlockTemplate PigeonFlockTemplate() {
    FlockTemplate t;
    BoidFlockSettings& s = t.settings;
    s.birdPref = BuildPigeon;
    s.debug = false;
    s.danger = false;
    // Pigeons keep close: anchors within 8 m, birds fast enough (3 x 3..7 m/s) and agile enough to keep
    // up with a drift of about 12 m/s, a gentle common rise and fall.
    s.fragmentedFlock = 8;
    s.birdSpeed = 3.0f;
    s.soaring = 3.0f;
    s.verticalWawe = 4.0f;
    s.smoothChFrequency = 0.8f;
    return t;
}

AudioClip* SynthesiseFlockSound() {
    constexpr int kRate = 44100;
    constexpr int kFrames = kRate * 6;
    std::vector<float> out(kFrames, 0.0f);
    SeededRandom rng(0x9167u);
    // Wraps an index into the buffer, so a sound that runs past the end carries on at the start
    // and the loop has no seam: with 264,600 frames, index 264,700 lands on 100.
    auto at = [&](long i) -> float& { return out[static_cast<size_t>(((i % kFrames) + kFrames) % kFrames)]; };
    // Wing flutter: bursts of band-limited noise, each a run of quick claps at 9-13 per second.
    for (int burst = 0; burst < 9; ++burst) {
        const long start = static_cast<long>(rng.Value() * kFrames);
        const float rate = 9.0f + 4.0f * rng.Value();
        const int claps = 6 + rng.Next(10);
        float lp = 0.0f, lp2 = 0.0f;
        for (int c = 0; c < claps; ++c) {
            const long at0 = start + static_cast<long>(static_cast<float>(c) * kRate / rate);
            const int len = kRate / 40;
            const float gain = 0.22f * (0.6f + 0.4f * rng.Value());
            for (int k = 0; k < len; ++k) {
                const float n = rng.Value() * 2.0f - 1.0f;
                // Two smoothing steps in a row; their difference, lp - lp2, drops both the slow
                // rumble and the sharpest hiss.
                lp += 0.35f * (n - lp);
                lp2 += 0.35f * (lp - lp2);
                const float env = std::exp(-static_cast<float>(k) / (len * 0.25f));
                at(at0 + k) += (lp - lp2) * 2.5f * gain * env;
            }
        }
    }
    // Soft coos: a low two-part "hoo-oo" with a little vibrato.
    for (int coo = 0; coo < 5; ++coo) {
        const long start = static_cast<long>(rng.Value() * kFrames);
        const float f0 = 260.0f + 80.0f * rng.Value();
        const int len = static_cast<int>(kRate * (0.5f + 0.3f * rng.Value()));
        float ph = 0.0f;
        for (int k = 0; k < len; ++k) {
            const float u = static_cast<float>(k) / static_cast<float>(len);
            // Pitch climbs from 1.0 to 1.1 times f0 over the first 40%, then sinks to 0.98. Both
            // formulas give 1.1 at u = 0.4, so it does not jump.
            const float f = f0 * (u < 0.4f ? 1.0f + 0.25f * u : 1.1f - 0.2f * (u - 0.4f)) * (1.0f + 0.01f * std::sin(k * 2.0f * Mathf::PI * 6.0f / kRate));
            ph += 2.0f * Mathf::PI * f / kRate;
            const float env = std::sin(Mathf::PI * u) * (u < 0.4f ? 1.0f : 0.8f);
            at(start + k) += 0.09f * env * (std::sin(ph) + 0.3f * std::sin(2.0f * ph));
        }
    }
    // Overlapping sounds can add up past full scale, so this runs after all mixing; tanh squeezes
    // each sum to at most 0.8 in size.
    for (float& s : out) s = std::tanh(s * 1.2f) * 0.8f;
    return AudioClip::Create("BirdFlock_Loop", std::move(out), 1, kRate);
}

} // namespace jv::birds
