// The watch's input half: buttons, wrist tap and pinches as a remote for music, coach, mode and side deck.
#include "wrist/SmartbandStatsSync.h"

namespace jv {

void SmartbandStatsSync::HandleInputsAndWristTouch() {}
void SmartbandStatsSync::FindRightHandTransform() {}

} // namespace jv
