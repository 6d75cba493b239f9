// The hand's bone names and tree, and the refresh rates every headset shares.
#include "platform/xr/Headset.h"

#include <cmath>

namespace jv {
namespace {

// Indexed by the numeric value of HandBone, so the names must stay in enumerator order: Index1 is
// 6 and reads entry 6. A name too few would still compile and leave a null pointer at the end.
constexpr const char* kBoneNames[kHandBoneCount] = {
    "Hand_WristRoot", "Hand_ForearmStub", "Hand_Thumb0", "Hand_Thumb1", "Hand_Thumb2", "Hand_Thumb3",
    "Hand_Index1", "Hand_Index2", "Hand_Index3", "Hand_Middle1", "Hand_Middle2", "Hand_Middle3",
    "Hand_Ring1", "Hand_Ring2", "Hand_Ring3", "Hand_Pinky0", "Hand_Pinky1", "Hand_Pinky2", "Hand_Pinky3",
    "Hand_ThumbTip", "Hand_IndexTip", "Hand_MiddleTip", "Hand_RingTip", "Hand_PinkyTip",
};

} // namespace

const char* HandBoneName(HandBone b) { return b < HandBone::Count ? kBoneNames[static_cast<int>(b)] : ""; }

HandBone HandBoneParent(HandBone b) {
    using B = HandBone;
    switch (b) {
    case B::ThumbTip: return B::Thumb3;
    case B::IndexTip: return B::Index3;
    case B::MiddleTip: return B::Middle3;
    case B::RingTip: return B::Ring3;
    case B::PinkyTip: return B::Pinky3;
    case B::WristRoot:
    case B::ForearmStub:
    case B::Thumb0:
    case B::Index1:
    case B::Middle1:
    case B::Ring1:
    case B::Pinky0: return B::WristRoot;
    // Works because the joints of a finger are consecutive: Index3 is 8, so its parent is 7,
    // Index2. First joints and tips need their own cases, as the enumerator before them is not
    // their parent.
    default: return static_cast<B>(static_cast<int>(b) - 1); // the previous joint of the same finger
    }
}

bool XRHeadset::SetRefreshRate(float hz) {
    for (float r : availableRefreshRates())
        if (std::fabs(r - hz) < 0.01f) {
            // Stores the offered rate, not the request: 89.995 becomes 90.
            refreshRate_ = r;
            return true;
        }
    return false;
}

} // namespace jv
