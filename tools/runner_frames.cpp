// Draws the guide's running figure: a side view of a runner in a looping stride, one PNG a frame,
// <out>/runner_1.png ... runner_N.png (the guide plays them in the order of the number after the "_").
// Limbs are round-capped strokes with soft edges on a transparent ground; the far arm and leg are darker.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Mathf.h"
#include "platform/math/Vector2.h"
#include "platform/render/Texture.h"
#include "platform/store/AtomicFile.h"

namespace {

constexpr int kSize = 192;
constexpr int kFrames = 12;
constexpr float kPi = 3.14159265f;

struct Canvas {
    std::vector<jv::Color> px = std::vector<jv::Color>(kSize * kSize, jv::Color(0, 0, 0, 0));

    // Blends colour c over pixel (x, y) with coverage a.
    void Blend(int x, int y, jv::Color c, float a) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize || a <= 0.0f) return;
        jv::Color& d = px[static_cast<size_t>(y * kSize + x)];
        const float sa = c.a * a;
        const float oa = sa + d.a * (1.0f - sa);
        if (oa <= 0.0f) return;
        d.r = (c.r * sa + d.r * d.a * (1.0f - sa)) / oa;
        d.g = (c.g * sa + d.g * d.a * (1.0f - sa)) / oa;
        d.b = (c.b * sa + d.b * d.a * (1.0f - sa)) / oa;
        d.a = oa;
    }

    // A stroke from a to b of radius r, with a one-pixel soft edge.
    void Stroke(jv::Vector2 a, jv::Vector2 b, float r, jv::Color c) {
        const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - r - 1)), x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + r + 1));
        const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - r - 1)), y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + r + 1));
        const jv::Vector2 ab = b - a;
        const float len2 = std::max(ab.sqrMagnitude(), 1e-6f);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const jv::Vector2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                const float t = jv::Mathf::Clamp01(jv::Vector2::Dot(p - a, ab) / len2);
                const float d = (p - (a + ab * t)).magnitude();
                Blend(x, y, c, jv::Mathf::Clamp01(r - d + 0.5f));
            }
    }

    void Disc(jv::Vector2 centre, float r, jv::Color c) { Stroke(centre, centre, r, c); }

    // A flat shadow ellipse under the runner.
    void Shadow(jv::Vector2 centre, float rx, float ry, float alpha) {
        for (int y = static_cast<int>(centre.y - ry - 1); y <= static_cast<int>(centre.y + ry + 1); ++y)
            for (int x = static_cast<int>(centre.x - rx - 1); x <= static_cast<int>(centre.x + rx + 1); ++x) {
                const float dx = (static_cast<float>(x) + 0.5f - centre.x) / rx, dy = (static_cast<float>(y) + 0.5f - centre.y) / ry;
                const float e = 1.0f - std::sqrt(dx * dx + dy * dy);
                Blend(x, y, jv::Color(0.0f, 0.0f, 0.0f, alpha), jv::Mathf::Clamp01(e * 3.0f));
            }
    }
};

// A direction `deg` degrees forward (+x) from straight down.
jv::Vector2 Down(float deg) {
    const float r = deg * kPi / 180.0f;
    return {std::sin(r), -std::cos(r)};
}

struct Limb {
    jv::Vector2 root, joint, end, tip;
};

// A leg at stride phase p (radians): thigh swing, knee bend that peaks as the foot comes through, foot.
Limb Leg(jv::Vector2 hip, float p) {
    const float thigh = 32.0f * std::sin(p);
    const float knee = 12.0f + 70.0f * std::max(0.0f, std::sin(p - 1.1f)) ;
    const float shin = thigh - knee;
    Limb l;
    l.root = hip;
    l.joint = hip + Down(thigh) * 36.0f;
    l.end = l.joint + Down(shin) * 36.0f;
    l.tip = l.end + Down(shin + 95.0f) * 13.0f;
    return l;
}

// An arm that swings against the leg on its side, elbow bent forward.
Limb Arm(jv::Vector2 shoulder, float p) {
    const float upper = -38.0f * std::sin(p);
    const float fore = upper + 85.0f + 10.0f * std::sin(p);
    Limb l;
    l.root = shoulder;
    l.joint = shoulder + Down(upper) * 27.0f;
    l.end = l.joint + Down(fore) * 24.0f;
    l.tip = l.end;
    return l;
}

void DrawFrame(int frame, Canvas& c) {
    const float p = 2.0f * kPi * static_cast<float>(frame) / static_cast<float>(kFrames);
    // Two bounces a stride: highest between the foot strikes.
    const float bob = 4.0f * std::fabs(std::sin(p));
    const jv::Vector2 hip(92.0f, 84.0f + bob);
    const jv::Vector2 spine = -Down(12.0f); // leaning into the run
    const jv::Vector2 shoulder = hip + spine * 46.0f;
    const jv::Vector2 head = shoulder + spine * 20.0f + jv::Vector2(3.0f, 0.0f);

    const jv::Color nearLimb(0.20f, 0.90f, 1.00f, 1.0f), farLimb(0.08f, 0.45f, 0.62f, 1.0f);
    const jv::Color shirt(0.00f, 0.95f, 0.60f, 1.0f), skin(0.95f, 0.80f, 0.65f, 1.0f), shoe(1.0f, 0.55f, 0.25f, 1.0f);

    c.Shadow({96.0f, 9.0f}, 42.0f - bob * 2.0f, 5.0f, 0.35f);
    auto arm = [&](const Limb& l, jv::Color col) {
        c.Stroke(l.root, l.joint, 5.5f, col);
        c.Stroke(l.joint, l.end, 5.0f, col);
        c.Disc(l.end, 5.0f, skin * jv::Color(col.r * 0.4f + 0.6f, col.g * 0.4f + 0.6f, col.b * 0.4f + 0.6f, 1.0f));
    };
    auto leg = [&](const Limb& l, jv::Color col) {
        c.Stroke(l.root, l.joint, 7.5f, col);
        c.Stroke(l.joint, l.end, 6.5f, col);
        c.Stroke(l.end, l.tip, 4.5f, shoe * jv::Color(col.r * 0.3f + 0.7f, col.g * 0.3f + 0.7f, col.b * 0.3f + 0.7f, 1.0f));
    };
    arm(Arm(shoulder, p + kPi), farLimb);
    leg(Leg(hip, p + kPi), farLimb);
    c.Stroke(hip, shoulder, 11.0f, shirt);
    c.Stroke(shoulder, head, 4.5f, skin);
    c.Disc(head, 12.0f, skin);
    c.Stroke(head + jv::Vector2(-11.0f, 3.0f), head + jv::Vector2(9.0f, 7.0f), 3.0f, shirt); // headband
    leg(Leg(hip, p), nearLimb);
    arm(Arm(shoulder, p), nearLimb);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: runner_frames OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (int i = 0; i < kFrames; ++i) {
        Canvas c;
        DrawFrame(i, c);
        jv::Texture2D tex(kSize, kSize, jv::TextureFormat::RGBA32, false);
        tex.SetPixels(c.px);
        tex.Apply(false);
        const std::vector<uint8_t> png = tex.EncodeToPNG();
        std::string error;
        const std::string name = "runner_" + std::to_string(i + 1) + ".png";
        if (png.empty() ||
            !jv::WriteFileAtomic(out / name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &error)) {
            std::fprintf(stderr, "runner_frames: %s: %s\n", name.c_str(), png.empty() ? "encoding failed" : error.c_str());
            return 1;
        }
    }
    return 0;
}
