#pragma once
// The desktop's scene "BandModel": the wrist-band model alone, driven by its own stock scripts. It joins the
// band model of world/ and the scripts of wrist/, so it lives in the host.

namespace jv::app {

// The band model, four times its size, tagged "Player", with its face on the simulated clock; the arrows
// move it and count steps, the right mouse button turns it, and in the red zone its pulse climbs.
void BuildBandModelScene();

} // namespace jv::app
