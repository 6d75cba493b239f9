// OpenGL 3.3 core renderer: the scene's meshes with their material colours and textures under one
// directional light and the ambient colour, line renderers, world- and screen-space canvases, and the
// full-screen passes (the fade), all seen from the main camera. One shader program serves everything;
// GPU copies of meshes and textures are made lazily and refreshed when their version changes. Skinned
// meshes are posed on the CPU into a copy per renderer, re-uploaded only on frames where a bone moved.
#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "drivers/gl/FrameRenderer.h"
#include "platform/render/Camera.h"
#include "platform/render/FullScreenPass.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/text/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace jv::drivers {
namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uMvp;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = uMvp * vec4(aPos, 1.0);
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    vColor = aColor;
}
)";

const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uTexMode;   // 0 none, 1 colour texture, 2 coverage (glyphs)
uniform vec4 uUvST;     // scale xy, offset zw
uniform int uLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uClothTint; // the citizens' cloth shader: hue turn, saturation and value factors, grey tint
uniform vec3 uHsvTint;  // hue shift (turns), saturation factor, value factor
uniform vec4 uGreyTint; // colour, alpha the blend toward it
out vec4 fragColor;
vec3 ToHsv(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}
vec3 ToRgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
void main() {
    vec4 c = uColor * vColor;
    if (uTexMode == 1) c *= texture(uTex, vUv * uUvST.xy + uUvST.zw);
    else if (uTexMode == 2) c.a *= texture(uTex, vUv).r;
    if (uClothTint == 1) {
        vec3 hsv = ToHsv(c.rgb);
        // Skin tones (warm, moderately saturated) keep their hue: only cloth turns.
        float skin = (1.0 - smoothstep(0.03, 0.07, abs(hsv.x - 0.07))) * step(0.15, hsv.y) * step(hsv.y, 0.7);
        hsv.x = fract(hsv.x + uHsvTint.x * (1.0 - skin));
        hsv.y = clamp(hsv.y * mix(uHsvTint.y, 1.0, skin), 0.0, 1.0);
        hsv.z = hsv.z * uHsvTint.z;
        c.rgb = mix(ToRgb(hsv), uGreyTint.rgb, uGreyTint.a * (1.0 - skin));
    }
    if (uLit == 1) {
        float d = max(dot(normalize(vNormal), uToLight), 0.0);
        c.rgb *= uAmbient + uLightColor * d;
    }
    fragColor = c;
}
)";

// Vertex layout shared by meshes and the per-frame geometry: position, normal, uv, colour.
struct Vertex {
    float px, py, pz, nx, ny, nz, u, v, r, g, b, a;
};

Vertex MakeVertex(Vector3 p, Vector2 uv, Color c, Vector3 n = Vector3::up()) {
    return Vertex{p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
}

void VertexLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
}

// True when a shader compiled (or a program linked); otherwise logs the driver's message.
bool Succeeded(GLuint object, bool program, const char* what) {
    GLint ok = 0;
    if (program) glGetProgramiv(object, GL_LINK_STATUS, &ok);
    else glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    char log[1024] = {};
    if (program) glGetProgramInfoLog(object, sizeof log, nullptr, log);
    else glGetShaderInfoLog(object, sizeof log, nullptr, log);
    Log::Error(std::string("[GL] ") + what + ": " + log);
    return false;
}

GLuint Compile(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    if (Succeeded(s, false, "shader did not compile")) return s;
    glDeleteShader(s);
    return 0;
}

Matrix4x4 NormalMatrix(const Matrix4x4& model) { return model.inverse().transpose(); }

struct GpuMesh {
    Ref<Mesh> ref;
    uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ebo = 0;
    std::vector<std::pair<GLsizei, GLsizei>> subMeshes; // first index, count
};

// A skinned renderer's posed copy and its own buffers, kept from frame to frame. `gpu.ref`/`gpu.version`
// follow the shared mesh, whose triangles the copy keeps.
struct GpuSkin {
    Ref<SkinnedMeshRenderer> ref;
    Mesh posed;
    GpuMesh gpu;
    uint64_t poseKey = 0;   // sum of the bones' and the renderer's world versions at the last bake
    uint64_t frame = ~uint64_t{0};
    size_t vboBytes = 0;
};

struct GpuTexture {
    GLuint id = 0;
    uint64_t version = 0;
    Ref<Object> ref;           // the asset; a new one at the same address uploads afresh
    const void* key = nullptr; // the glyph atlas (not an asset)
};

class GLRenderer final : public FrameRenderer {
public:
    ~GLRenderer() override {
        if (!program_) return;
        for (auto& [k, m] : meshes_) Free(m);
        for (auto& [k, sk] : skins_) Free(sk.gpu);
        for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
        glDeleteTextures(1, &white_);
        glDeleteTextures(1, &atlas_.id);
        glDeleteBuffers(1, &dynVbo_);
        glDeleteVertexArrays(1, &dynVao_);
        glDeleteProgram(program_);
    }

    bool Init() override {
        GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
        if (!vs || !fs) return false;
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        glDeleteShader(vs);
        glDeleteShader(fs);
        if (!Succeeded(program_, true, "shader program did not link")) {
            glDeleteProgram(program_);
            program_ = 0;
            return false;
        }
        for (auto& [name, loc] : std::initializer_list<std::pair<const char*, GLint*>>{
                 {"uMvp", &uMvp_}, {"uNormalMat", &uNormalMat_}, {"uColor", &uColor_}, {"uTex", &uTex_},
                 {"uTexMode", &uTexMode_}, {"uUvST", &uUvST_}, {"uLit", &uLit_}, {"uToLight", &uToLight_},
                 {"uLightColor", &uLightColor_}, {"uAmbient", &uAmbient_}, {"uClothTint", &uClothTint_},
                 {"uHsvTint", &uHsvTint_}, {"uGreyTint", &uGreyTint_}})
            *loc = glGetUniformLocation(program_, name);

        glGenVertexArrays(1, &dynVao_);
        glGenBuffers(1, &dynVbo_);
        glBindVertexArray(dynVao_);
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
        VertexLayout();
        glBindVertexArray(0);

        const uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        geometry_.reserve(4096);
        return true;
    }

    void Render(int width, int height) override {
        if (!program_ || width <= 0 || height <= 0) return;
        Canvas::SetScreenSize(Vector2(static_cast<float>(width), static_cast<float>(height)));
        glViewport(0, 0, width, height);
        glUseProgram(program_);
        glUniform1i(uTex_, 0);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_CULL_FACE); // meshes built in code are not all closed or consistently wound

        Camera* cam = Camera::main();
        if (cam) {
            cam->SetPixelSize(width, height);
            Color bg = cam->clearFlags() == CameraClearFlags::Skybox ? kSky : cam->backgroundColor();
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
        } else {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        }
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        if (cam) {
            viewProj_ = cam->projectionMatrix() * cam->worldToCameraMatrix();
            cameraPos_ = cam->transform()->position();
            DrawScene();
            DrawCanvases(cam, true);
        }
        DrawCanvases(cam, false);
        if (cam) DrawPasses(cam);
        glBindVertexArray(0);
        SweepDeadAssets();
    }

    bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) override {
        if (!program_ || width <= 0 || height <= 0) return false;
        rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return glGetError() == GL_NO_ERROR;
    }

private:
    static constexpr Color kSky{0.47f, 0.64f, 0.86f, 1.0f};

    // --- scene ---

    struct Surface {
        Color color = Color::white();
        Texture* texture = nullptr;
        Vector4 uvST{1, 1, 0, 0};
        bool lit = true;
        bool blend = false;
        bool clothTint = false;
        Vector4 hsvTint{0, 1, 1, 0};
        Color greyTint{0, 0, 0, 0};
    };

    static Surface SurfaceOf(const Renderer& r, int slot) {
        Surface s;
        const auto& mats = r.sharedMaterials();
        const Material* m = mats.empty() ? nullptr : mats[std::min<size_t>(static_cast<size_t>(slot), mats.size() - 1)].get();
        if (!m) m = Material::defaultMaterial();
        s.color = m->color();
        s.texture = m->mainTexture();
        const Vector2 sc = m->mainTextureScale(), off = m->mainTextureOffset();
        s.uvST = Vector4(sc.x, sc.y, off.x, off.y);
        s.lit = m->shader()->lighting() == ShaderLighting::Lit;
        s.blend = m->shader()->blend() == ShaderBlend::Alpha || m->renderQueue() >= RenderQueue::Transparent;
        const MaterialPropertyBlock* b = r.propertyBlockFor(slot);
        if (b) {
            if (auto* v = b->properties().Find(Material::ColorId(), ShaderPropertyType::Color))
                s.color = Color(v->value.x, v->value.y, v->value.z, v->value.w);
            if (auto* v = b->properties().Find(Material::MainTexId(), ShaderPropertyType::Texture))
                s.texture = v->texture.get();
        }
        static const Shader* clothTint = Shader::Find("Jorvane/PedestrianClothTint");
        if (!clothTint) clothTint = Shader::Find("Jorvane/PedestrianClothTint");
        if (clothTint && m->shader() == clothTint) {
            // The block's values win over the material's own.
            auto value = [&](const char* name, ShaderPropertyType type) -> Vector4 {
                const int id = Shader::PropertyToID(name);
                if (b)
                    if (auto* v = b->properties().Find(id, type)) return v->value;
                if (auto* v = m->properties().Find(id, type)) return v->value;
                if (auto* v = m->shader()->defaults().Find(id, type)) return v->value;
                return {};
            };
            s.clothTint = true;
            s.hsvTint = Vector4(value("_HueShift", ShaderPropertyType::Float).x, value("_SatMul", ShaderPropertyType::Float).x,
                                value("_ValMul", ShaderPropertyType::Float).x, 0.0f);
            const Vector4 g = value("_GreyTint", ShaderPropertyType::Color);
            s.greyTint = Color(g.x, g.y, g.z, g.w);
        }
        return s;
    }

    void SetLighting(bool lit) {
        glUniform1i(uLit_, lit ? 1 : 0);
        if (!lit) return;
        const Light* sun = Light::FirstDirectional();
        Vector3 toLight = sun ? -sun->transform()->forward() : Vector3(0.3f, 0.8f, -0.5f).normalized();
        Color lc = sun ? sun->color() * sun->intensity() : Color(0.0f, 0.0f, 0.0f, 1.0f);
        const auto& rs = RenderSettings::Get();
        const Color amb = rs.ambientLight * rs.ambientIntensity;
        glUniform3f(uToLight_, toLight.x, toLight.y, toLight.z);
        glUniform3f(uLightColor_, lc.r, lc.g, lc.b);
        glUniform3f(uAmbient_, amb.r, amb.g, amb.b);
    }

    void SetSurface(const Surface& s) {
        glUniform4f(uColor_, s.color.r, s.color.g, s.color.b, s.color.a);
        glUniform4f(uUvST_, s.uvST.x, s.uvST.y, s.uvST.z, s.uvST.w);
        glUniform1i(uClothTint_, s.clothTint ? 1 : 0);
        glUniform3f(uHsvTint_, s.hsvTint.x, s.hsvTint.y, s.hsvTint.z);
        glUniform4f(uGreyTint_, s.greyTint.r, s.greyTint.g, s.greyTint.b, s.greyTint.a);
        GLuint tex = s.texture ? TextureFor(*s.texture) : 0;
        glUniform1i(uTexMode_, tex ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, tex ? tex : white_);
        SetLighting(s.lit);
    }

    void SetTransform(const Matrix4x4& model) {
        const Matrix4x4 mvp = viewProj_ * model;
        glUniformMatrix4fv(uMvp_, 1, GL_FALSE, mvp.m);
        const Matrix4x4 n = NormalMatrix(model);
        const float n3[9] = {n.m[0], n.m[1], n.m[2], n.m[4], n.m[5], n.m[6], n.m[8], n.m[9], n.m[10]};
        glUniformMatrix3fv(uNormalMat_, 1, GL_FALSE, n3);
    }

    void DrawScene() {
        drawable_.clear();
        RenderWorld::Get().CollectDrawable(drawable_);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Opaque surfaces first, then the blended ones without depth writes.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            for (Renderer* r : drawable_) {
                if (r->kind() == RendererKind::Line) {
                    if (pass == 1) DrawLine(*static_cast<LineRenderer*>(r));
                    continue;
                }
                GpuMesh* gm = nullptr;
                if (r->kind() == RendererKind::Mesh) {
                    if (Mesh* mesh = static_cast<MeshRenderer*>(r)->mesh()) gm = &MeshFor(*mesh);
                } else {
                    gm = SkinFor(*static_cast<SkinnedMeshRenderer*>(r));
                }
                if (!gm || gm->subMeshes.empty()) continue;
                const GpuMesh& g = *gm;
                bool transformSet = false;
                for (size_t i = 0; i < g.subMeshes.size(); ++i) {
                    if (g.subMeshes[i].second == 0) continue;
                    Surface s = SurfaceOf(*r, static_cast<int>(i));
                    if ((s.blend || s.color.a < 1.0f) != (pass == 1)) continue;
                    if (!transformSet) {
                        // A posed copy is in its renderer's space too.
                        SetTransform(r->transform()->localToWorldMatrix());
                        glBindVertexArray(g.vao);
                        transformSet = true;
                    }
                    SetSurface(s);
                    glDrawElements(GL_TRIANGLES, g.subMeshes[i].second, GL_UNSIGNED_INT,
                                   reinterpret_cast<void*>(static_cast<size_t>(g.subMeshes[i].first) * sizeof(GLuint)));
                }
            }
        }
        glDepthMask(GL_TRUE);
    }

    // A strip of quads facing the camera through the line's points.
    void DrawLine(const LineRenderer& line) {
        const int n = line.positionCount();
        geometry_.clear();
        const int segments = line.loop() ? n : n - 1;
        for (int i = 0; i < segments; ++i) {
            const int j = (i + 1) % n;
            const float t0 = n > 1 ? static_cast<float>(i) / (n - 1) : 0.0f;
            const float t1 = n > 1 ? static_cast<float>(std::min(i + 1, n - 1)) / (n - 1) : 0.0f;
            const Vector3 a = line.WorldPosition(i), b = line.WorldPosition(j);
            const Vector3 dir = b - a;
            const Vector3 mid = (a + b) * 0.5f;
            Vector3 side = Vector3::Cross(dir, cameraPos_ - mid).normalized();
            if (side.sqrMagnitude() < 0.5f) side = Vector3::Cross(dir, Vector3::up()).normalized();
            const Vector3 sa = side * (line.WidthAt(t0) * 0.5f), sb = side * (line.WidthAt(t1) * 0.5f);
            const Color ca = line.ColorAt(t0), cb = line.ColorAt(t1);
            const Vertex q[6] = {MakeVertex(a - sa, {0, 0}, ca), MakeVertex(b - sb, {1, 0}, cb),
                                 MakeVertex(b + sb, {1, 1}, cb), MakeVertex(a - sa, {0, 0}, ca),
                                 MakeVertex(b + sb, {1, 1}, cb), MakeVertex(a + sa, {0, 1}, ca)};
            geometry_.insert(geometry_.end(), q, q + 6);
        }
        Surface s = SurfaceOf(line, 0);
        s.lit = false;
        SetTransform(Matrix4x4::identity());
        SetSurface(s);
        DrawGeometry();
    }

    // --- canvases ---

    void DrawCanvases(Camera* cam, bool worldSpace) {
        const auto& all = UiSystem::Get().canvases;
        canvases_.assign(all.begin(), all.end());
        std::erase_if(canvases_, [&](Canvas* c) {
            return !c->isActiveAndEnabled() || !c->isRootCanvas() ||
                   (c->renderMode() == RenderMode::WorldSpace) != worldSpace;
        });
        if (canvases_.empty()) return;
        std::stable_sort(canvases_.begin(), canvases_.end(),
                         [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        if (worldSpace) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        SetLighting(false);

        for (Canvas* canvas : canvases_) {
            // Screen space: canvas units to clip space across the canvas rectangle.
            Matrix4x4 toClip = viewProj_;
            Matrix4x4 canvasInverse = Matrix4x4::identity();
            if (!worldSpace) {
                const Rect r = canvas->rectTransform()->rect();
                toClip = Matrix4x4::Translate(Vector3(-1.0f - 2.0f * r.x / r.width, -1.0f - 2.0f * r.y / r.height, 0.0f)) *
                         Matrix4x4::Scale(Vector3(2.0f / r.width, 2.0f / r.height, 1.0f));
                canvasInverse = canvas->transform()->worldToLocalMatrix();
            }
            glUniformMatrix4fv(uMvp_, 1, GL_FALSE, toClip.m);
            canvas->CollectGraphics(graphics_);
            for (Graphic* g : graphics_) DrawGraphic(*g, canvasInverse);
        }
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
    }

    void DrawGraphic(Graphic& g, const Matrix4x4& canvasInverse) {
        g.CollectQuads(quads_);
        if (quads_.empty()) return;
        const Matrix4x4 toSpace = canvasInverse * g.transform()->localToWorldMatrix();
        const float alpha = g.inheritedAlpha();
        geometry_.clear();
        for (const UiQuad& q : quads_) {
            Color c = q.color;
            c.a *= alpha;
            const Vector3 p00 = toSpace.MultiplyPoint3x4(Vector3(q.min.x, q.min.y, 0));
            const Vector3 p10 = toSpace.MultiplyPoint3x4(Vector3(q.max.x, q.min.y, 0));
            const Vector3 p11 = toSpace.MultiplyPoint3x4(Vector3(q.max.x, q.max.y, 0));
            const Vector3 p01 = toSpace.MultiplyPoint3x4(Vector3(q.min.x, q.max.y, 0));
            const Vertex v[6] = {MakeVertex(p00, q.uvMin, c), MakeVertex(p10, {q.uvMax.x, q.uvMin.y}, c),
                                 MakeVertex(p11, q.uvMax, c), MakeVertex(p00, q.uvMin, c),
                                 MakeVertex(p11, q.uvMax, c), MakeVertex(p01, {q.uvMin.x, q.uvMax.y}, c)};
            geometry_.insert(geometry_.end(), v, v + 6);
        }
        glUniform4f(uColor_, 1, 1, 1, 1);
        glUniform4f(uUvST_, 1, 1, 0, 0);
        glUniform1i(uClothTint_, 0);
        GLuint tex = 0;
        int mode = 1;
        if (dynamic_cast<Text*>(&g)) {
            tex = AtlasTexture();
            mode = 2;
        } else if (auto* img = dynamic_cast<Image*>(&g); img && img->sprite() && img->sprite()->texture()) {
            tex = TextureFor(*img->sprite()->texture());
        }
        glUniform1i(uTexMode_, tex ? mode : 0);
        glBindTexture(GL_TEXTURE_2D, tex ? tex : white_);
        DrawGeometry();
    }

    // --- full-screen passes ---

    void DrawPasses(Camera* cam) {
        passes_.clear();
        RenderWorld::Get().CollectPasses(passes_);
        if (passes_.empty()) return;
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const Matrix4x4 id = Matrix4x4::identity();
        glUniformMatrix4fv(uMvp_, 1, GL_FALSE, id.m);
        SetLighting(false);
        for (FullScreenPass* p : passes_) {
            if (p->camera() && p->camera() != cam) continue;
            if (p->material()) {
                // Re-drawing the image through a custom material needs an offscreen target; the colour still applies.
                if (!warnedPassMaterial_) Log::Warning("[GL] full-screen materials are drawn as their colour only");
                warnedPassMaterial_ = true;
            }
            const Color c = p->color();
            if (c.a <= 0.0f) continue;
            geometry_.clear();
            const Vertex v[6] = {MakeVertex({-1, -1, 0}, {0, 0}, c), MakeVertex({1, -1, 0}, {1, 0}, c),
                                 MakeVertex({1, 1, 0}, {1, 1}, c),   MakeVertex({-1, -1, 0}, {0, 0}, c),
                                 MakeVertex({1, 1, 0}, {1, 1}, c),   MakeVertex({-1, 1, 0}, {0, 1}, c)};
            geometry_.insert(geometry_.end(), v, v + 6);
            Surface s;
            s.texture = p->texture();
            s.lit = false;
            s.color = Color::white();
            SetSurface(s);
            DrawGeometry();
        }
        glEnable(GL_DEPTH_TEST);
    }

    void DrawGeometry() {
        if (geometry_.empty()) return;
        glBindVertexArray(dynVao_);
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry_.size() * sizeof(Vertex)), geometry_.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(geometry_.size()));
    }

    // --- GPU copies ---

    GpuMesh& MeshFor(Mesh& mesh) {
        GpuMesh& g = meshes_[&mesh];
        if (g.vao && g.version == mesh.version() && g.ref.get() == &mesh) return g;
        if (!g.vao) MakeBuffers(g);
        g.ref = Ref<Mesh>(&mesh);
        g.version = mesh.version();
        FillVertices(mesh);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging_.size() * sizeof(Vertex)), staging_.data(),
                     GL_STATIC_DRAW);
        UploadTriangles(g, mesh);
        return g;
    }

    // The renderer's mesh in its current pose. Baked once a frame (both passes draw the same copy) and only
    // when a bone or the renderer moved since the last bake; the copy, the staging vertices and the GL
    // buffers are reused, so a steady frame makes no new storage here.
    GpuMesh* SkinFor(SkinnedMeshRenderer& r) {
        Mesh* src = r.sharedMesh();
        if (!src) return nullptr;
        GpuSkin& sk = skins_[&r];
        if (sk.ref.get() != &r) { // a new renderer where a dead one was
            sk.ref = Ref<SkinnedMeshRenderer>(&r);
            sk.gpu.ref.Reset();
        }
        if (sk.frame == frame_) return &sk.gpu;
        sk.frame = frame_;
        GpuMesh& g = sk.gpu;
        if (!g.vao) MakeBuffers(g);
        const bool newMesh = g.ref.get() != src || g.version != src->version();
        uint64_t key = r.transform()->worldVersion();
        for (const Ref<Transform>& b : r.bones())
            if (Transform* t = b.get()) key += t->worldVersion();
        if (!newMesh && key == sk.poseKey) return &g;
        sk.poseKey = key;
        r.BakeMesh(sk.posed);
        FillVertices(sk.posed);
        const size_t bytes = staging_.size() * sizeof(Vertex);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        if (bytes != sk.vboBytes) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), staging_.data(), GL_DYNAMIC_DRAW);
            sk.vboBytes = bytes;
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), staging_.data());
        }
        if (newMesh) {
            g.ref = Ref<Mesh>(src);
            g.version = src->version();
            UploadTriangles(g, *src);
        }
        return &g;
    }

    static void MakeBuffers(GpuMesh& g) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        VertexLayout();
    }

    // The mesh's vertices in the shared layout, into the reused staging list.
    void FillVertices(const Mesh& mesh) {
        const auto& pos = mesh.vertices();
        const auto& nor = mesh.normals();
        const auto& uv = mesh.uv();
        const auto& col = mesh.colors();
        staging_.resize(pos.size());
        for (size_t i = 0; i < pos.size(); ++i)
            staging_[i] = MakeVertex(pos[i], uv.size() == pos.size() ? uv[i] : Vector2::zero(),
                                     col.size() == pos.size() ? col[i] : Color::white(),
                                     nor.size() == pos.size() ? nor[i] : Vector3::up());
    }

    // All sub-meshes' triangles into the element buffer of `g` (its vertex array bound).
    void UploadTriangles(GpuMesh& g, const Mesh& mesh) {
        indices_.clear();
        g.subMeshes.clear();
        for (int s = 0; s < mesh.subMeshCount(); ++s) {
            const auto& tris = mesh.GetTriangles(s);
            g.subMeshes.emplace_back(static_cast<GLsizei>(indices_.size()), static_cast<GLsizei>(tris.size()));
            indices_.insert(indices_.end(), tris.begin(), tris.end());
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(GLuint)),
                     indices_.data(), GL_STATIC_DRAW);
    }

    static void Upload(GLuint id, int w, int h, const void* rgba, bool nearest, bool mips, GLint wrap) {
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        nearest ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }

    GpuTexture& Slot(Object& t) {
        GpuTexture& g = textures_[&t];
        if (!g.id) glGenTextures(1, &g.id);
        if (g.ref.get() != &t) {
            g.ref = Ref<Object>(&t);
            g.version = 0;
        }
        return g;
    }

    GLuint TextureFor(Texture& t) {
        auto* t2 = dynamic_cast<Texture2D*>(&t);
        if (!t2 || t2->width() <= 0 || t2->height() <= 0) return 0;
        GpuTexture& g = Slot(*t2);
        if (g.version != t2->version()) {
            g.version = t2->version();
            const GLint wrap = t2->wrapMode() == TextureWrapMode::Clamp    ? GL_CLAMP_TO_EDGE
                               : t2->wrapMode() == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT
                                                                           : GL_REPEAT;
            Upload(g.id, t2->width(), t2->height(), t2->pixels().data(), t2->filterMode() == FilterMode::Point,
                   t2->mipChain(), wrap);
        }
        return g.id;
    }

    GLuint AtlasTexture() {
        const GlyphAtlas& a = UiSystem::Get().atlas;
        if (!atlas_.id) glGenTextures(1, &atlas_.id);
        if (atlas_.version != a.version() || atlas_.key != &a) {
            atlas_.version = a.version();
            atlas_.key = &a;
            glBindTexture(GL_TEXTURE_2D, atlas_.id);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.width(), a.height(), 0, GL_RED, GL_UNSIGNED_BYTE, a.pixels().data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        return atlas_.id;
    }

    void Free(GpuMesh& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
        glDeleteVertexArrays(1, &m.vao);
    }

    // GPU copies of assets that are gone are freed now and then.
    void SweepDeadAssets() {
        if (++frame_ % 120 != 0) return;
        for (auto it = meshes_.begin(); it != meshes_.end();) {
            if (it->second.ref) { ++it; continue; }
            Free(it->second);
            it = meshes_.erase(it);
        }
        for (auto it = skins_.begin(); it != skins_.end();) {
            if (it->second.ref) { ++it; continue; }
            Free(it->second.gpu);
            it = skins_.erase(it);
        }
        for (auto it = textures_.begin(); it != textures_.end();) {
            if (it->second.ref) { ++it; continue; }
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        }
    }

    GLuint program_ = 0;
    GLint uMvp_ = -1, uNormalMat_ = -1, uColor_ = -1, uTex_ = -1, uTexMode_ = -1, uUvST_ = -1, uLit_ = -1,
          uToLight_ = -1, uLightColor_ = -1, uAmbient_ = -1, uClothTint_ = -1, uHsvTint_ = -1, uGreyTint_ = -1;
    GLuint dynVao_ = 0, dynVbo_ = 0, white_ = 0;
    GpuTexture atlas_;
    Matrix4x4 viewProj_ = Matrix4x4::identity();
    Vector3 cameraPos_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const SkinnedMeshRenderer*, GpuSkin> skins_;
    std::unordered_map<const void*, GpuTexture> textures_;
    std::vector<Renderer*> drawable_;
    std::vector<Canvas*> canvases_;
    std::vector<Graphic*> graphics_;
    std::vector<UiQuad> quads_;
    std::vector<FullScreenPass*> passes_;
    std::vector<Vertex> geometry_;
    std::vector<Vertex> staging_;  // mesh vertices on their way to a buffer
    std::vector<GLuint> indices_;
    uint64_t frame_ = 0;
    bool warnedPassMaterial_ = false;
};

} // namespace

std::unique_ptr<FrameRenderer> MakeGLRenderer() { return std::make_unique<GLRenderer>(); }

} // namespace jv::drivers
