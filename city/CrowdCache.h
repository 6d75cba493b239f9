#pragma once
// A small verdict per collider, kept for the life of the app by instance id (ids are never reused). The
// crowd sizes it at start from the scene's colliders, so lookups in steady frames never allocate; a collider
// made later grows it once.
#include <cstdint>
#include <vector>

#include "platform/scene/Statics.h"

namespace jv {

class CrowdVerdictCache {
public:
    static constexpr uint8_t kUnknown = 0xFF;
    void Reserve(uint64_t maxId) {
        if (maxId + 1 > values_.get().size()) values_.get().resize(maxId + 1 + 256, kUnknown);
    }
    uint8_t Get(uint64_t id) const { return id < values_.get().size() ? values_.get()[id] : kUnknown; }
    void Set(uint64_t id, uint8_t v) {
        if (id >= values_.get().size()) Reserve(id + id / 2);
        values_.get()[id] = v;
    }

private:
    EngineStatic<std::vector<uint8_t>> values_;
};

} // namespace jv
