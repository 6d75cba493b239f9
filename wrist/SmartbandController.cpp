#include "wrist/SmartbandController.h"

namespace jv {

JV_REGISTER_COMPONENT(smartband_controller);

} // namespace jv
