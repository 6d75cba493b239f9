#pragma once
// The common part of everything drawn from a material: material slots, per-renderer material copies,
// property blocks per material index, the enabled and shadow switches and the world-space bounds.
#include <optional>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/render/Material.h"
#include "platform/scene/Engine.h"

namespace jv {

class RenderWorld;

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };
// Lets a driver pick its drawing path without a cast per renderer.
enum class RendererKind { Mesh, SkinnedMesh, Line };

class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;

    // Slots as assigned (shared with other renderers).
    const std::vector<Ref<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<Ref<Material>> m);
    Material* sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0].get(); }
    // Sets the first slot (making one when there is none).
    void SetSharedMaterial(Material* m);
    int materialCount() const { return static_cast<int>(materials_.size()); }

    // This renderer's own copies: on first access every slot's material is copied (named "<name> (Instance)")
    // and the copies replace the shared ones here only. Copies are freed with the renderer.
    const std::vector<Ref<Material>>& materials();
    // The own copy of the first slot only.
    Material* material();
    // Assigning materials directly (no copies are made).
    void SetMaterials(std::vector<Ref<Material>> m) { SetSharedMaterials(std::move(m)); }
    void SetMaterial(Material* m) { SetSharedMaterial(m); }

    // Property blocks are copied on assignment, so later changes to the caller's block reach this renderer
    // only when it is assigned again. An empty block removes the renderer's block. Without an index the
    // block covers every material slot; a block for one index takes precedence for that slot.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex);
    // Copies the renderer's block into `out` (cleared when there is none).
    void GetPropertyBlock(MaterialPropertyBlock& out) const;
    void GetPropertyBlock(MaterialPropertyBlock& out, int materialIndex) const;
    bool HasPropertyBlock() const;
    // For drivers: the block for a slot (its own, else the whole-renderer one), or null.
    const MaterialPropertyBlock* propertyBlockFor(int materialIndex) const;

    ShadowCastingMode shadowCastingMode() const { return shadowCastingMode_; }
    void SetShadowCastingMode(ShadowCastingMode m) { shadowCastingMode_ = m; }
    bool receiveShadows() const { return receiveShadows_; }
    void SetReceiveShadows(bool on) { receiveShadows_ = on; }
    bool lightProbes() const { return lightProbes_; }
    void SetLightProbes(bool on) { lightProbes_ = on; }
    bool reflectionProbes() const { return reflectionProbes_; }
    void SetReflectionProbes(bool on) { reflectionProbes_ = on; }
    bool motionVectors() const { return motionVectors_; }
    void SetMotionVectors(bool on) { motionVectors_ = on; }
    // Whether occlusion culling may skip this renderer while it moves (crowds switch it on for their models).
    bool allowOcclusionWhenDynamic() const { return allowOcclusionWhenDynamic_; }
    void SetAllowOcclusionWhenDynamic(bool on) { allowOcclusionWhenDynamic_ = on; }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int o) { sortingOrder_ = o; }

    virtual RendererKind kind() const = 0;
    // World-space box around what is drawn.
    virtual Bounds bounds() const = 0;
    // Active, enabled and with something to draw.
    virtual bool ShouldDraw() const { return isActiveAndEnabled(); }

    bool wantsFrameCalls() const override { return false; }
    void OnDestroy() override;

protected:
    // The local box `local` carried into world space by this object's transform.
    Bounds WorldBounds(const Bounds& local) const;

private:
    friend class RenderWorld;
    std::vector<Ref<Material>> materials_;
    std::vector<Ref<Material>> ownCopies_;
    bool copiesMade_ = false;
    // Kept when switched off, so that setting a block again reuses its storage.
    MaterialPropertyBlock block_;
    bool hasBlock_ = false;
    std::vector<std::optional<MaterialPropertyBlock>> slotBlocks_;
    ShadowCastingMode shadowCastingMode_ = ShadowCastingMode::On;
    bool receiveShadows_ = true;
    bool lightProbes_ = true;
    bool reflectionProbes_ = true;
    bool motionVectors_ = true;
    bool allowOcclusionWhenDynamic_ = true;
    int sortingOrder_ = 0;
    RenderWorld* world_ = nullptr;
    int worldIndex_ = -1;
};

} // namespace jv
