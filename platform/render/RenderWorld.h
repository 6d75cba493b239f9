#pragma once
// What a driver draws: every renderer, line renderer, camera, light and full-screen pass of the engine,
// kept in lists by the components themselves, so a frame walks them without searching or allocating.
// The lists hold every live component; drivers skip those that are not `isActiveAndEnabled()` (and, for
// renderers, `ShouldDraw()`).
#include <vector>

#include "platform/scene/Engine.h"

namespace jv {

class Renderer;
class LineRenderer;
class Camera;
class Light;
class FullScreenPass;

class RenderWorld final : public EngineSystem {
public:
    static RenderWorld& Get() { return Engine::Current().Service<RenderWorld>(); }

    const std::vector<Renderer*>& renderers() const { return renderers_; }  // line renderers included
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<FullScreenPass*>& passes() const { return passes_; }

    // Visible renderers into a list the caller reuses.
    void CollectDrawable(std::vector<Renderer*>& out) const;
    // Enabled passes by ascending order, into a reused list.
    void CollectPasses(std::vector<FullScreenPass*>& out) const;

private:
    // The components list themselves; nothing else changes the lists.
    friend class Renderer;
    friend class LineRenderer;
    friend class Camera;
    friend class Light;
    friend class FullScreenPass;
    template <class T> void Add(std::vector<T*>& list, T* c) { list.push_back(c); }
    template <class T> void Remove(std::vector<T*>& list, T* c) {
        // Cameras, lights and passes are few and keep their creation order (the main camera is the first one).
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == c) { list.erase(list.begin() + static_cast<long>(i)); return; }
    }
    void AddRenderer(Renderer* r);
    void RemoveRenderer(Renderer* r);
    std::vector<Camera*>& cameraList() { return cameras_; }
    std::vector<Light*>& lightList() { return lights_; }
    std::vector<FullScreenPass*>& passList() { return passes_; }

    std::vector<Renderer*> renderers_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<FullScreenPass*> passes_;
};

} // namespace jv
