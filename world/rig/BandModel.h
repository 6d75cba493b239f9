#pragma once
// The wrist-band model: a strap round the wrist, a case on top and a small face with the band's own clock,
// date, steps and pulse.
//   <name>           unscaled, the band's origin at the centre of the wrist it wraps
//     "Strap"        a flattened cylinder round the wrist (axis along x)
//     "Case"         the box on top, its top at +y
//     "Face"         world-space canvas on the case, read from above with its top toward +z:
//                    "Hour" ":" "Minute", "Date", "Steps", "♥" "Pulse"
// The face's texts start empty; whatever drives the face writes them.
#include "platform/scene/GameObject.h"

namespace jv {

class Text;

struct BandFace {
    Text* minute = nullptr;
    Text* hour = nullptr;
    Text* date = nullptr;
    Text* steps = nullptr;
    Text* pulse = nullptr;
    bool complete() const { return minute && hour && date && steps && pulse; }
};

struct BandModelNames {
    static constexpr const char* Strap = "Strap";
    static constexpr const char* Case = "Case";
    static constexpr const char* Face = "Face";
    static constexpr const char* Minute = "Minute";
    static constexpr const char* Hour = "Hour";
    static constexpr const char* Date = "Date";
    static constexpr const char* Steps = "Steps";
    static constexpr const char* Pulse = "Pulse";
};

// Builds the model under `parent` (none: a root) at `localPosition`, on the parent's layer.
GameObject* BuildBandModel(const char* name, Transform* parent, Vector3 localPosition);

// The five texts of a band model's face, found by name under `band` (missing ones stay null).
BandFace FindBandFace(GameObject* band);

} // namespace jv
