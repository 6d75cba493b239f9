#pragma once
// The game's own cost per frame in a host run: the processor time its thread spends in the engine's frame
// (so that other programs on a busy machine do not show as the game's cost) and the heap allocations made
// in it, over the steady frames (after the first second, when the scene is built and warm).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/Allocations.h"
#include "platform/scene/Engine.h"

namespace jv::app {

class FrameStats {
public:
    FrameStats(long frames, long warmupFrames) : warmup_(warmupFrames) {
        ms_.reserve(static_cast<size_t>(std::max(frames - warmupFrames, 0L)));
    }

    void Step(Engine& engine, long frame, float dt) {
        const long allocsBefore = alloc_count::Allocations();
        const int64_t start = ThreadNs();
        engine.Step(dt);
        const int64_t end = ThreadNs();
        if (frame < warmup_) return;
        allocs_ += alloc_count::Allocations() - allocsBefore;
        ms_.push_back(static_cast<double>(end - start) / 1.0e6);
    }

    // frame_ms_mean, frame_ms_p99, frame_ms_max (milliseconds) and allocs_per_frame; zeros for a run too
    // short to have steady frames.
    void Report(nlohmann::json& out) {
        double mean = 0.0, p99 = 0.0, max = 0.0, allocs = 0.0;
        if (!ms_.empty()) {
            for (double m : ms_) mean += m;
            mean /= static_cast<double>(ms_.size());
            std::sort(ms_.begin(), ms_.end());
            // The smallest time that 99 % of the frames stay at or under.
            const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(ms_.size())));
            p99 = ms_[std::max<size_t>(rank, 1) - 1];
            max = ms_.back();
            allocs = static_cast<double>(allocs_) / static_cast<double>(ms_.size());
        }
        out["frame_ms_mean"] = mean;
        out["frame_ms_p99"] = p99;
        out["frame_ms_max"] = max;
        out["allocs_per_frame"] = allocs;
    }

private:
    static int64_t ThreadNs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    long warmup_;
    long allocs_ = 0;
    std::vector<double> ms_;
};

} // namespace jv::app
