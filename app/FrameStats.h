#pragma once
// The game's own cost per frame in a host run: the processor time its thread spends in the engine's frame
// (so that other programs on a busy machine do not show as the game's cost) and the heap allocations made
// in it, over the steady frames (after the first second, when the scene is built and warm). A frame in which
// the coach is handed, shows, queues or speaks a line, or opens a session, formats and logs text and may
// allocate, and so may one in which the music opens its next track's file; every other frame is quiet and
// must not.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include <nlohmann/json.hpp>

#include "coach/CoachDirector.h"
#include "core/MusicPlayerLink.h"
#include "platform/scene/Allocations.h"
#include "platform/scene/Engine.h"
#include "wrist/QuestWebRadioPlayer.h"

namespace jv::app {

class FrameStats {
public:
    FrameStats(long frames, long warmupFrames) : warmup_(warmupFrames) {
        ms_.reserve(static_cast<size_t>(std::max(frames - warmupFrames, 0L)));
    }

    void Step(Engine& engine, long frame, float dt) {
        const CoachMark before = Mark();
        const long allocsBefore = alloc_count::Allocations();
        const int64_t start = ThreadNs();
        engine.Step(dt);
        const int64_t end = ThreadNs();
        if (frame < warmup_) return;
        const long allocs = alloc_count::Allocations() - allocsBefore;
        allocs_ += allocs;
        if (allocs > 0) {
            ++allocFrames_;
            if (before.Quiet(Mark())) ++allocFramesQuiet_;
        }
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
        out["alloc_frames"] = allocFrames_;
        out["alloc_frames_quiet"] = allocFramesQuiet_;
    }

private:
    // What the coach has said so far and the tracks the music has opened: a frame that changes it is one
    // of the coach's lines or a new track.
    struct CoachMark {
        int shown = 0, queued = 0, voice = 0, sessions = 0, offered = 0, tracks = 0;
        bool Quiet(const CoachMark& after) const {
            return after.shown == shown && after.queued <= queued && after.voice == voice &&
                   after.sessions == sessions && after.offered == offered && after.tracks == tracks;
        }
    };
    static CoachMark Mark() {
        CoachMark m;
        if (const CoachDirector* d = CoachDirector::Instance())
            m = {d->linesShown(), d->queued(), d->voicePlayed(), d->sessionsStarted(), d->linesOffered(), 0};
        if (const auto* music = dynamic_cast<const QuestWebRadioPlayer*>(MusicPlayerLink::Current()))
            m.tracks = music->tracksStarted();
        return m;
    }

    static int64_t ThreadNs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    long warmup_;
    long allocs_ = 0;
    long allocFrames_ = 0;       // steady frames that allocated
    long allocFramesQuiet_ = 0;  // of them, frames without a coach line
    std::vector<double> ms_;
};

} // namespace jv::app
