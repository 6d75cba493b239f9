/*
 * Keeps each pass in the RenderWorld's list for its lifetime and collects those with something to
 * draw, in ascending order, into a vector that is emptied first.
 */
#include "platform/render/FullScreenPass.h"

#include <algorithm>

#include "platform/render/RenderWorld.h"

namespace jv {

JV_REGISTER_COMPONENT(FullScreenPass);

FullScreenPass::FullScreenPass() : world_(&RenderWorld::Get()) { world_->Add(world_->passList(), this); }
FullScreenPass::~FullScreenPass() { world_->Remove(world_->passList(), this); }

bool FullScreenPass::ShouldDraw() const {
    return alive() && isActiveAndEnabled() && (material_ || color_.a > 0.0f);
}

void RenderWorld::CollectPasses(std::vector<FullScreenPass*>& out) const {
    out.clear();
    for (FullScreenPass* p : passes_)
        if (p->ShouldDraw()) out.push_back(p);
    // Stable, so that passes of equal order keep their places in the list.
    std::stable_sort(out.begin(), out.end(),
                     [](const FullScreenPass* a, const FullScreenPass* b) { return a->order() < b->order(); });
}

} // namespace jv
