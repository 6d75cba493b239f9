/*
 * Checks who owns which render values: property blocks are copied into a renderer, material copies
 * belong to the renderer that asked for them, and a shared material stays as it was set. The tests
 * change the source after handing it over, or the copy after reading it, and then look at the
 * other side. Shader lookup is covered too, with its quiet and its warning form, as are the
 * defaults a material takes from its shader.
 */
#include <gtest/gtest.h>

#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Texture.h"
#include "platform/text/Log.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

using MaterialTest = test::EngineTest;

TEST_F(MaterialTest, PropertyBlocksStayPerRenderer) {
    auto* a = CreatePrimitive(PrimitiveType::Cube, false)->GetComponent<MeshRenderer>();
    auto* b = CreatePrimitive(PrimitiveType::Cube, false)->GetComponent<MeshRenderer>();
    MaterialPropertyBlock shared;  // one block reused for many renderers, as a crowd does
    shared.SetColor("_Color", Color::red());
    a->SetPropertyBlock(shared);
    shared.SetColor("_Color", Color::green());
    // The 1 is a material slot, so this block covers that slot alone, while a's block above covers
    // the whole renderer.
    b->SetPropertyBlock(shared, 1);
    shared.SetColor("_Color", Color::blue());  // changed after assignment: reaches nobody

    MaterialPropertyBlock read;
    a->GetPropertyBlock(read);
    EXPECT_EQ(read.GetColor("_Color"), Color::red());
    b->GetPropertyBlock(read);
    // The block still held red from the read before, so reading where nothing is set must empty it
    // and not leave the old values.
    EXPECT_TRUE(read.isEmpty());  // b has no whole-renderer block
    b->GetPropertyBlock(read, 1);
    EXPECT_EQ(read.GetColor("_Color"), Color::green());

    // Slot blocks win over the whole-renderer block for their slot only.
    ASSERT_NE(b->propertyBlockFor(1), nullptr);
    EXPECT_EQ(b->propertyBlockFor(0), nullptr);
    // A slot without a block of its own falls back to the whole-renderer block.
    EXPECT_EQ(a->propertyBlockFor(3)->GetColor("_Color"), Color::red());

    // Editing what we read back does not write through, and an empty block clears.
    read.SetFloat("_HueShift", 0.5f);
    // Reading replaces all that the block held, so the float set just above is gone unless it had
    // reached the renderer.
    b->GetPropertyBlock(read, 1);
    EXPECT_FALSE(read.HasFloat("_HueShift"));
    a->SetPropertyBlock(MaterialPropertyBlock{});
    EXPECT_FALSE(a->HasPropertyBlock());
}

TEST_F(MaterialTest, PerRendererCopiesLeaveTheSharedMaterialAlone) {
    Material* shared = Material::Create(Shader::Find("Standard"), "Paint");
    shared->SetColor(Color::white());
    auto* a = CreatePrimitive(PrimitiveType::Cube, false)->GetComponent<MeshRenderer>();
    auto* b = CreatePrimitive(PrimitiveType::Cube, false)->GetComponent<MeshRenderer>();
    // Both slots share one material, so a copy made per material and not per slot would show up
    // below.
    a->SetSharedMaterials({Ref<Material>(shared), Ref<Material>(shared)});
    b->SetSharedMaterial(shared);

    // Asking for materials() is what makes the copies; sharedMaterial() on b below makes none.
    Material* own = a->materials()[1].get();
    own->SetColor(Color::red());
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name(), "Paint (Instance)");
    EXPECT_EQ(a->materials()[1].get(), own);  // made once
    EXPECT_NE(a->materials()[0].get(), own);  // each slot has its own copy
    EXPECT_EQ(shared->color(), Color::white());
    EXPECT_EQ(b->sharedMaterial(), shared);

    // The single-material accessor copies the first slot only.
    Material* bOwn = b->material();
    EXPECT_NE(bOwn, shared);
    EXPECT_EQ(b->material(), bOwn);

    // Copies go with their renderer.
    Ref<Material> held(own);
    Object::Destroy(a->gameObject());
    // The renderer and its copies are gone once a frame has run. The held reference doesn't keep
    // the copy alive: it turns false, while the shared material outlives the renderer that used
    // it.
    Frames(1);
    EXPECT_FALSE(held);
    EXPECT_TRUE(Ref<Material>(shared));
}

TEST_F(MaterialTest, ShadersByNameWithDefaultsAndFallback) {
    // Has to exist before the lookups, since the counts below cover what is logged from here on.
    LogCapture log;
    EXPECT_EQ(Shader::Find("Sprites/Default")->blend(), ShaderBlend::Alpha);
    EXPECT_EQ(Shader::Find("Unlit/Color")->lighting(), ShaderLighting::Unlit);
    EXPECT_EQ(Shader::Find("No/Such"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);  // callers with their own fallback chain stay quiet

    EXPECT_EQ(Shader::FindOrDefault("No/Such"), Shader::Standard());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "No/Such"));
    Material* m = Material::Create(nullptr);
    EXPECT_EQ(m->shader(), Shader::Standard());
    // One warning came from FindOrDefault and one from creating a material without a shader; both
    // end up with the standard shader.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);

    const Shader* custom = Shader::Register(
        {"Test/Clouds", ShaderLighting::Unlit, ShaderBlend::Alpha, RenderQueue::Transparent,
         {{"_Speed", ShaderPropertyType::Float, {0.25f, 0, 0, 0}}, {"_CloudColor", ShaderPropertyType::Color, {1, 1, 1, 1}}},
         {}});
    EXPECT_EQ(Shader::Find("Test/Clouds"), custom);
    Material* clouds = Material::Create(custom);
    EXPECT_TRUE(clouds->HasProperty("_Speed"));
    EXPECT_FALSE(clouds->HasProperty("_Density"));
    // A float property takes its default from the first component of the four given at
    // registration.
    EXPECT_EQ(clouds->GetFloat("_Speed"), 0.25f);
    EXPECT_EQ(clouds->renderQueue(), RenderQueue::Transparent);
    // The material's own queue overrides the one from its shader.
    clouds->SetRenderQueue(5000);
    EXPECT_EQ(clouds->renderQueue(), 5000);
}

TEST_F(MaterialTest, MaterialValuesKeywordsAndCopies) {
    Material* m = Material::Create(Shader::Find("Standard"), "Lit");
    EXPECT_EQ(m->color(), Color::white());
    EXPECT_EQ(m->GetFloat("_Glossiness"), 0.5f);
    EXPECT_FALSE(m->HasProperty("_BaseColor"));
    uint64_t v = m->version();
    m->SetFloat("_Glossiness", 0.35f);
    m->SetMainTexture(Texture2D::whiteTexture());
    m->SetMainTextureScale({2, 3});
    m->EnableKeyword("_EMISSION");
    // Enabling a keyword twice must leave it in the list once, as the size check shows.
    m->EnableKeyword("_EMISSION");
    EXPECT_GT(m->version(), v);
    EXPECT_EQ(m->shaderKeywords().size(), 1u);

    // The copy is taken with glossiness 0.35 and the keyword on; the two changes to the source
    // that follow must not reach it.
    Material* copy = Material::CreateCopy(*m);
    m->DisableKeyword("_EMISSION");
    m->SetFloat("_Glossiness", 0.9f);
    EXPECT_TRUE(copy->IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(copy->GetFloat("_Glossiness"), 0.35f);
    EXPECT_EQ(copy->mainTexture(), Texture2D::whiteTexture());
    EXPECT_EQ(copy->mainTextureScale(), Vector2(2, 3));
    EXPECT_EQ(copy->mainTextureOffset(), Vector2(0, 0));

    // A destroyed texture reads as none.
    Texture2D* t = Texture2D::Create(2, 2);
    copy->SetTexture("_BumpMap", t);
    Object::Destroy(t);
    // This holds straight after Destroy, with no frame run, so a material can't hand out a dying
    // texture.
    EXPECT_EQ(copy->GetTexture("_BumpMap"), nullptr);
}

} // namespace
} // namespace jv
