#pragma once
// What the coach needs of the runner's progress record, which belongs to the progress part of the game.
// coach/ never includes it: the record publishes itself as the scene's RunProgressLink. Without one the
// coach's look keeps to the two starting rows of each palette.
#include "platform/scene/Statics.h"

namespace jv {

class RunProgressLink {
public:
    virtual ~RunProgressLink() = default;
    // Rows of the coach's outfit and shoe palettes the season's rewards have opened (2 at a season's start).
    virtual int OutfitsUnlocked() const = 0;
    virtual int ShoesUnlocked() const = 0;

    // The progress record publishes itself (null clears it); absent until then.
    static void Publish(RunProgressLink* link) { current_ = link; }
    static RunProgressLink* Current() { return current_; }

    static int OutfitsUnlockedOrStart() { return Current() ? Current()->OutfitsUnlocked() : 2; }
    static int ShoesUnlockedOrStart() { return Current() ? Current()->ShoesUnlocked() : 2; }

private:
    static inline EngineStatic<RunProgressLink*> current_{nullptr};
};

} // namespace jv
