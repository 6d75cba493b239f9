#pragma once
// Which mesh an object shows.
#include "platform/render/Mesh.h"
#include "platform/scene/Engine.h"

namespace jv {

class MeshFilter final : public Component {
    JV_COMPONENT(MeshFilter)
public:
    Mesh* sharedMesh() const { return mesh_.get(); }
    void SetSharedMesh(Mesh* m) { mesh_ = Ref<Mesh>(m); }
    // This filter's own copy of the shared mesh, made on first access (an empty mesh when there is none).
    Mesh* mesh();
    void SetMesh(Mesh* m) { SetSharedMesh(m); }

    bool wantsFrameCalls() const override { return false; }

private:
    Ref<Mesh> mesh_;
    Ref<Mesh> ownCopy_;
};

} // namespace jv
