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

#include "drivers/gl/GLRenderer.h"
#include "platform/render/DrawList.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"
#include "platform/text/Log.h"
#include "platform/ui/Font.h"

namespace jv::drivers {
namespace {

// The attribute locations 0 to 3 are the ones VertexLayout enables, so the two must change
// together. The normal goes on unnormalised, as interpolation would change its length anyway; the
// fragment shader divides by the length.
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

// Colour is built in a fixed order: base colour or outfit, texture, cloth tint, then light, so the
// tint works on unlit colour. In the tint, skin is 1 for a hue of 0.07 at saturation 0.4, which
// keeps its hue, saturation and grey blend untouched, though the value factor still applies. A hue
// of 0.6 gives skin 0, and a shift of 0.5 turns it to fract(1.1) = 0.1. Texture mode 2 reads only
// the red channel and scales alpha with it, ignoring uUvST.
const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uTexMode;   // 0 none, 1 colour texture, 2 coverage (glyphs)
uniform vec4 uUvST;     // scale xy, offset zw
uniform int uLit;
uniform int uMirrored;  // the model transform mirrors (turns the winding on screen)
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uOutfit;    // 1: a one-piece, top colour above the waist (uv y > 0), bottom below, a waist stripe
uniform vec4 uOutfitTop;
uniform vec4 uOutfitBottom;
uniform vec4 uOutfitStripe;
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
    if (uOutfit == 1)
        c = (abs(vUv.y) < 0.018 ? uOutfitStripe : (vUv.y > 0.0 ? uOutfitTop : uOutfitBottom)) * vColor;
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
        // Surfaces are lit on the side seen: a triangle faces the viewer when its corners run clockwise on
        // screen, which GL counts as back-facing, so a GL front face shows the triangle's back and its normal
        // is turned. A zero normal (two-sided thin parts) takes the ambient light only.
        vec3 n = gl_FrontFacing != (uMirrored == 1) ? -vNormal : vNormal;
        float len = length(n);
        float d = len > 1e-6 ? max(dot(n / len, uToLight), 0.0) : 0.0;
        c.rgb *= uAmbient + uLightColor * d;
    }
    fragColor = c;
}
)";

// Vertex layout shared by meshes and the per-frame geometry: position, normal, uv, colour.
void VertexLayout() {
    // The pointers record whichever buffer is bound to GL_ARRAY_BUFFER into the bound vertex
    // array, so both must be bound before the call. Offsets count floats: position at 0, normal at
    // 3, uv at 6, colour at 8. The stride comes from sizeof, but a reordered DrawVertex would need
    // new offsets here.
    const auto stride = static_cast<GLsizei>(sizeof(DrawVertex));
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
    // GL cuts a longer message to fit and ends it with a null, so the text can go straight into a
    // string.
    char log[1024] = {};
    if (program) glGetProgramInfoLog(object, sizeof log, nullptr, log);
    else glGetShaderInfoLog(object, sizeof log, nullptr, log);
    Log::Error(std::string("[GL] ") + what + ": " + log);
    return false;
}

// Returns 0 on failure, which is never a valid shader name, so Init can test the result directly.
GLuint Compile(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    if (Succeeded(s, false, "shader did not compile")) return s;
    glDeleteShader(s);
    return 0;
}

// The inverse transpose keeps normals perpendicular under uneven scale. With a scale of (2,1,1),
// the tangent (1,-1,0) becomes (2,-1,0) and the normal (1,1,0) becomes (0.5,1,0), whose dot
// product is still 0. The model's translation ends up outside the upper 3x3 part that SetTransform
// takes.
Matrix4x4 NormalMatrix(const Matrix4x4& model) { return model.inverse().transpose(); }

// Holds GL names without a destructor: whoever drops an entry must call Free first, with the
// context current. The ref tells whether the mesh still lives and whether the entry belongs to it.
struct GpuMesh {
    Ref<Mesh> ref;
    uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ebo = 0;
    std::vector<std::pair<GLsizei, GLsizei>> subMeshes; // first index, count
};

// Serves both asset textures, which use ref, and the single glyph atlas, which uses key. As with
// GpuMesh, the GL name must be deleted by hand.
struct GpuTexture {
    GLuint id = 0;
    uint64_t version = 0;
    Ref<Object> ref;           // the asset; a new one at the same address uploads afresh
    const void* key = nullptr; // the glyph atlas (not an asset)
};

// Init must succeed before anything is drawn, and every call, the destructor included, needs the
// same GL context current. Draw works from a borrowed list; the Set methods only write uniforms,
// and the For methods return a GPU copy after bringing it up to date. Uniforms and GL switches
// persist between draws, so each draw path sets whatever an earlier one may have changed.
class GLRenderer final : public FrameRenderer {
public:
    ~GLRenderer() override {
        // Without a linked program Init never reached the buffers and textures, and Draw never
        // filled the maps, so there is nothing more to delete and no GL call is made.
        if (!program_) return;
        for (auto& [k, m] : meshes_) Free(m);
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
        // The shaders are only marked for deletion here; being attached, they live until the
        // program itself is deleted.
        glDeleteShader(vs);
        glDeleteShader(fs);
        if (!Succeeded(program_, true, "shader program did not link")) {
            glDeleteProgram(program_);
            program_ = 0;
            return false;
        }
        // Looks up every uniform once and stores its location through the paired pointer. A new
        // uniform needs an entry here as well as in the shader: otherwise its location stays -1
        // and GL silently ignores writes to it.
        for (auto& [name, loc] : std::initializer_list<std::pair<const char*, GLint*>>{
                 {"uMvp", &uMvp_}, {"uNormalMat", &uNormalMat_}, {"uColor", &uColor_}, {"uTex", &uTex_},
                 {"uTexMode", &uTexMode_}, {"uUvST", &uUvST_}, {"uLit", &uLit_}, {"uMirrored", &uMirrored_}, {"uToLight", &uToLight_},
                 {"uLightColor", &uLightColor_}, {"uAmbient", &uAmbient_}, {"uOutfit", &uOutfit_},
                 {"uOutfitTop", &uOutfitTop_}, {"uOutfitBottom", &uOutfitBottom_}, {"uOutfitStripe", &uOutfitStripe_},
                 {"uClothTint", &uClothTint_}, {"uHsvTint", &uHsvTint_}, {"uGreyTint", &uGreyTint_}})
            *loc = glGetUniformLocation(program_, name);

        glGenVertexArrays(1, &dynVao_);
        glGenBuffers(1, &dynVbo_);
        glBindVertexArray(dynVao_);
        // Bound before VertexLayout so that the vertex array takes its attributes from this
        // buffer. The buffer has no storage yet; DrawGeometry gives it some at each draw.
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
        VertexLayout();
        glBindVertexArray(0);

        // One white texel, bound when a draw has no texture, so the sampler always has a complete
        // texture behind it.
        const uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        // GL's default minifying filter expects mipmaps, and with only level 0 present the texture
        // would count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return true;
    }

    bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) override {
        if (!program_ || width <= 0 || height <= 0) return false;
        rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Reads the back buffer, so it must run after drawing and before the window swaps buffers,
        // which leaves the back buffer's content undefined.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return glGetError() == GL_NO_ERROR;
    }

protected:
    void Draw(const DrawList& list, int width, int height) override {
        if (!program_ || width <= 0 || height <= 0) return;
        // Borrowed for this call only and cleared at the end; the helpers below read it without a
        // check, so they may run only from here.
        list_ = &list;
        glViewport(0, 0, width, height);
        glUseProgram(program_);
        glUniform1i(uTex_, 0);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_CULL_FACE); // meshes built in code are not all closed or consistently wound
        glClearColor(list.clearColor.r, list.clearColor.g, list.clearColor.b, 1.0f);
        // glClear obeys the depth mask, so with depth writes off the old depth values would
        // survive into this frame.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        if (list.hasCamera) {
            DrawScene();
            DrawOverlay(list.worldUi, true);
        }
        // Screen canvases come after the scene and the world canvases so that they cover both, and
        // they are drawn even without a camera.
        DrawOverlay(list.screenUi, false);
        // Passes come last so that a fade covers the canvases too. With the depth test off GL
        // writes no depth either, so the mask can stay as it is.
        if (!list.passes.empty()) {
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            SetLighting(false);
            for (const GeometryDraw& g : list.passes) DrawGeometry(g);
            glEnable(GL_DEPTH_TEST);
        }
        glBindVertexArray(0);
        SweepDeadAssets();
        list_ = nullptr;
    }

private:
    // --- scene ---

    void SetLighting(bool lit) {
        glUniform1i(uLit_, lit ? 1 : 0);
        // The light uniforms may keep old values here, since the shader reads them only when uLit
        // is 1.
        if (!lit) return;
        glUniform3f(uToLight_, list_->toLight.x, list_->toLight.y, list_->toLight.z);
        glUniform3f(uLightColor_, list_->lightColor.r, list_->lightColor.g, list_->lightColor.b);
        glUniform3f(uAmbient_, list_->ambient.r, list_->ambient.g, list_->ambient.b);
    }

    void SetSurface(const DrawSurface& s) {
        glUniform4f(uColor_, s.color.r, s.color.g, s.color.b, s.color.a);
        glUniform4f(uUvST_, s.uvST.x, s.uvST.y, s.uvST.z, s.uvST.w);
        glUniform1i(uClothTint_, s.clothTint ? 1 : 0);
        glUniform3f(uHsvTint_, s.hsvTint.x, s.hsvTint.y, s.hsvTint.z);
        glUniform4f(uGreyTint_, s.greyTint.r, s.greyTint.g, s.greyTint.b, s.greyTint.a);
        // Fetched before the bind below because a first use or a changed version uploads the
        // texture, which rebinds the unit. A result of 0, for no texture or an empty one, selects
        // mode 0 and the plain colour.
        GLuint tex = s.texture ? TextureFor(*s.texture) : 0;
        glUniform1i(uTexMode_, tex ? 1 : 0);
        glUniform1i(uOutfit_, s.outfit);
        if (s.outfit) {
            glUniform4f(uOutfitTop_, s.outfitTop.r, s.outfitTop.g, s.outfitTop.b, s.outfitTop.a);
            glUniform4f(uOutfitBottom_, s.outfitBottom.r, s.outfitBottom.g, s.outfitBottom.b, s.outfitBottom.a);
            glUniform4f(uOutfitStripe_, s.outfitStripe.r, s.outfitStripe.g, s.outfitStripe.b, s.outfitStripe.a);
        }
        glBindTexture(GL_TEXTURE_2D, tex ? tex : white_);
        SetLighting(s.lit);
    }

    void SetTransform(const Matrix4x4& model) {
        const Matrix4x4 mvp = list_->viewProj * model;
        // The matrices are stored column by column, as GL expects, so no transpose is asked for.
        glUniformMatrix4fv(uMvp_, 1, GL_FALSE, mvp.m);
        const Matrix4x4 n = NormalMatrix(model);
        // Drops the fourth row and column: elements 3, 7 and 11 to 15 are skipped.
        const float n3[9] = {n.m[0], n.m[1], n.m[2], n.m[4], n.m[5], n.m[6], n.m[8], n.m[9], n.m[10]};
        glUniformMatrix3fv(uNormalMat_, 1, GL_FALSE, n3);
        // Determinant of the upper 3x3 part. A negative one means the transform mirrors: a scale
        // of (-1,1,1) gives -1, which reverses the winding on screen, and uMirrored makes the
        // shader undo that when it picks the side seen. Two mirrored axes give +1 and count as a
        // plain rotation.
        const float det = model.m[0] * (model.m[5] * model.m[10] - model.m[9] * model.m[6]) -
                          model.m[4] * (model.m[1] * model.m[10] - model.m[9] * model.m[2]) +
                          model.m[8] * (model.m[1] * model.m[6] - model.m[5] * model.m[2]);
        glUniform1i(uMirrored_, det < 0.0f ? 1 : 0);
    }

    void DrawMesh(const MeshDraw& d, const Matrix4x4*& lastModel, GLuint& lastVao) {
        // The reference stays valid while other entries are added, as an unordered_map does not
        // move its elements. A sub-mesh past the end, or one without indices, draws nothing.
        const GpuMesh& g = MeshFor(*d.mesh);
        if (d.subMesh >= static_cast<int>(g.subMeshes.size())) return;
        const auto& range = g.subMeshes[static_cast<size_t>(d.subMesh)];
        if (range.second == 0) return;
        // Sub-meshes of one renderer follow each other with the same pose.
        if (!lastModel || !(*lastModel == d.model) || lastVao != g.vao) {
            SetTransform(d.model);
            glBindVertexArray(g.vao);
            lastModel = &d.model;
            lastVao = g.vao;
        }
        SetSurface(d.surface);
        // With an element buffer bound the last argument is an offset in bytes, not an index: a
        // range that starts at index 36 begins at byte 144.
        glDrawElements(GL_TRIANGLES, range.second, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<size_t>(range.first) * sizeof(GLuint)));
    }

    void DrawScene() {
        glEnable(GL_DEPTH_TEST);
        // Equal depth passes too, so a surface drawn again at exactly the same depth is not
        // rejected.
        glDepthFunc(GL_LEQUAL);
        // Opaque surfaces first, then the blended ones (and the lines) without depth writes.
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        const Matrix4x4* lastModel = nullptr;
        GLuint lastVao = 0;
        for (const MeshDraw& d : list_->opaque) DrawMesh(d, lastModel, lastVao);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Blended surfaces are still hidden by opaque ones in front, but do not hide each other.
        // They mix in the order of the list, so that order decides how overlaps look.
        glDepthMask(GL_FALSE);
        lastModel = nullptr;
        for (const MeshDraw& d : list_->blended) {
            if (d.mesh) {
                DrawMesh(d, lastModel, lastVao);
                continue;
            }
            // A line goes through DrawGeometry, which replaces the matrices, the mirror flag and
            // the vertex array. Forgetting the last model makes the next mesh set all of them
            // again, even if its pose is unchanged.
            lastModel = nullptr;
            if (d.line < 0) continue;
            const GeometryDraw& g = list_->lines[static_cast<size_t>(d.line)];
            SetLighting(false);
            DrawGeometry(g);
        }
        glDepthMask(GL_TRUE);
    }

    // --- canvases ---

    void DrawOverlay(const std::vector<GeometryDraw>& draws, bool worldSpace) {
        if (draws.empty()) return;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // World canvases are tested against the scene's depth, so nearer opaque objects hide them;
        // screen canvases ignore depth. Neither writes depth, so later draws in the list land on
        // top of earlier ones.
        if (worldSpace) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        SetLighting(false);
        for (const GeometryDraw& g : draws) DrawGeometry(g);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
    }

    // A range of the list's ready vertices, with its texture and colour.
    void DrawGeometry(const GeometryDraw& g) {
        if (g.count == 0) return;
        // The outfit, tint and mirror settings may be left from the last mesh, so they are reset
        // here. Lighting is not: each caller turns it off first.
        glUniform1i(uOutfit_, 0);
        // toClip already leads to clip space, so the camera matrix is not applied again.
        glUniformMatrix4fv(uMvp_, 1, GL_FALSE, g.toClip.m);
        const Matrix4x4 id = Matrix4x4::identity();
        const float n3[9] = {id.m[0], id.m[1], id.m[2], id.m[4], id.m[5], id.m[6], id.m[8], id.m[9], id.m[10]};
        glUniformMatrix3fv(uNormalMat_, 1, GL_FALSE, n3);
        glUniform1i(uMirrored_, 0);
        glUniform4f(uColor_, g.color.r, g.color.g, g.color.b, g.color.a);
        glUniform4f(uUvST_, g.uvST.x, g.uvST.y, g.uvST.z, g.uvST.w);
        glUniform1i(uClothTint_, 0);
        GLuint tex = 0;
        int mode = 1;
        if (g.textureMode == GeometryTexture::GlyphAtlas && list_->atlas) {
            tex = AtlasTexture(*list_->atlas);
            mode = 2;
        } else if (g.textureMode == GeometryTexture::Texture && g.texture) {
            tex = TextureFor(*g.texture);
        }
        // Glyphs need mode 2, since the atlas holds coverage in one channel rather than colour. If
        // the wanted texture is missing, mode 0 draws the geometry in its plain colour.
        glUniform1i(uTexMode_, tex ? mode : 0);
        glBindTexture(GL_TEXTURE_2D, tex ? tex : white_);
        glBindVertexArray(dynVao_);
        // This binding is not part of the vertex array, so glBufferData would otherwise write to
        // whichever buffer was bound last.
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
        // Only this draw's slice is uploaded, so drawing starts at 0: with first 600 and count 6,
        // list vertices 600 to 605 become vertices 0 to 5. Each upload gives the buffer new
        // storage, so earlier draws still queued keep their data.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.count * sizeof(DrawVertex)),
                     list_->vertices.data() + g.first, GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(g.count));
    }

    // --- GPU copies ---

    GpuMesh& MeshFor(Mesh& mesh) {
        GpuMesh& g = meshes_[&mesh];
        // The version alone is not enough: a new mesh may sit at a dead one's address with the
        // same version, and the ref tells them apart. A stale entry keeps its GL names and only
        // gets new contents.
        if (g.vao && g.version == mesh.version() && g.ref.get() == &mesh) return g;
        if (!g.vao) MakeBuffers(g);
        g.ref = Ref<Mesh>(&mesh);
        g.version = mesh.version();
        FillVertices(mesh);
        // Must precede UploadTriangles: the element buffer binding belongs to the vertex array, so
        // another mesh's array bound here would be pointed at this mesh's indices.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging_.size() * sizeof(DrawVertex)), staging_.data(),
                     GL_STATIC_DRAW);
        UploadTriangles(g, mesh);
        return g;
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
            staging_[i] = MakeDrawVertex(pos[i], uv.size() == pos.size() ? uv[i] : Vector2::zero(),
                                     col.size() == pos.size() ? col[i] : Color::white(),
                                     nor.size() == pos.size() ? nor[i] : Vector3::up());
    }

    // All sub-meshes' triangles into the element buffer of `g` (its vertex array bound).
    void UploadTriangles(GpuMesh& g, const Mesh& mesh) {
        indices_.clear();
        g.subMeshes.clear();
        for (int s = 0; s < mesh.subMeshCount(); ++s) {
            const auto& tris = mesh.GetTriangles(s);
            // The start is taken before the indices are appended: sub-meshes of 36 and 12 indices
            // give (0, 36) and (36, 12). An empty one still gets an entry, so positions keep
            // matching the sub-mesh numbers that DrawMesh looks up.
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
        // Built from level 0, so it must follow the upload. Nearest filtering samples level 0
        // only, even when mipmaps exist.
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
        // The address is known but the asset behind it is another one, so the stored version says
        // nothing about it. Resetting it to 0 makes TextureFor upload for any version other than
        // 0.
        if (g.ref.get() != &t) {
            g.ref = Ref<Object>(&t);
            g.version = 0;
        }
        return g;
    }

    GLuint TextureFor(Texture2D& t) {
        Texture2D* t2 = &t;
        // Checked before Slot, so an empty texture gets no GL name or map entry until it has a
        // size.
        if (t2->width() <= 0 || t2->height() <= 0) return 0;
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

    GLuint AtlasTexture(const GlyphAtlas& a) {
        if (!atlas_.id) glGenTextures(1, &atlas_.id);
        // The key starts null, so the first call uploads whatever the version is; later, a changed
        // version or another atlas replaces the whole image.
        if (atlas_.version != a.version() || atlas_.key != &a) {
            atlas_.version = a.version();
            atlas_.key = &a;
            glBindTexture(GL_TEXTURE_2D, atlas_.id);
            // Atlas rows are one byte per pixel and tightly packed. At GL's default alignment of
            // 4, a width of 510 would be read as rows of 512 bytes and the glyphs would shear.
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
        // Counts draws that ran to the end, so the first sweep comes at the 120th. Running after
        // the drawing means no entry is removed while in use.
        if (++frame_ % 120 != 0) return;
        for (auto it = meshes_.begin(); it != meshes_.end();) {
            if (it->second.ref) { ++it; continue; }
            Free(it->second);
            // erase returns the next entry, so the iterator is advanced by hand only for entries
            // that stay.
            it = meshes_.erase(it);
        }
        for (auto it = textures_.begin(); it != textures_.end();) {
            if (it->second.ref) { ++it; continue; }
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        }
    }

    GLuint program_ = 0;
    GLint uMvp_ = -1, uNormalMat_ = -1, uColor_ = -1, uTex_ = -1, uTexMode_ = -1, uUvST_ = -1, uLit_ = -1, uMirrored_ = -1,
          uToLight_ = -1, uLightColor_ = -1, uAmbient_ = -1, uOutfit_ = -1, uOutfitTop_ = -1, uOutfitBottom_ = -1,
          uOutfitStripe_ = -1, uClothTint_ = -1, uHsvTint_ = -1, uGreyTint_ = -1;
    GLuint dynVao_ = 0, dynVbo_ = 0, white_ = 0;
    GpuTexture atlas_;
    const DrawList* list_ = nullptr; // the frame being drawn
    // The keys are compared but never dereferenced, as the asset may be gone before the sweep
    // removes its entry.
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const void*, GpuTexture> textures_;
    std::vector<DrawVertex> staging_; // mesh vertices on their way to a buffer
    std::vector<GLuint> indices_;
    uint64_t frame_ = 0;
};

} // namespace

// The renderer comes back without GL objects; until Init succeeds, Draw returns at once and
// ReadPixels gives false.
std::unique_ptr<FrameRenderer> MakeGLRenderer() { return std::make_unique<GLRenderer>(); }

} // namespace jv::drivers
