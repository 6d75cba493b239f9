#pragma once
// The desktop's check scene "DesktopTest": it gathers parts of several game folders, so it lives in the host.

namespace jv::app {

// Ground, a box, a panel with text and two animated humanoids, seen from the main camera.
void BuildDesktopTestScene();

} // namespace jv::app
