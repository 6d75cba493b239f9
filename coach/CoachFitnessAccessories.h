#pragma once
// The coach's accessories: a headgear, eyewear and one extra item per coach and scene, rolled with the look
// and built on the model when it is dressed.
#include <string>
#include <vector>

#include "coach/CoachStyles.h"
#include "platform/render/Material.h"
#include "platform/scene/Engine.h"

namespace jv {

class CoachFitnessAccessories {
public:
    enum class HeadgearType : int { None = 0, Hairband = 1, RunningCap = 2, SunVisor = 3 };
    enum class EyewearType : int { None = 0, Sunglasses = 1, SportShield = 2 };
    enum class ExtraGearType : int { None = 0, SportHeadphones = 1, GpsSportWatch = 2 };

    struct AccessoryLoadout {
        HeadgearType headgear = HeadgearType::None;
        EyewearType eyewear = EyewearType::None;
        ExtraGearType extraGear = ExtraGearType::None;
        int lensColorVariant = 0;
        bool HasAny() const {
            return headgear != HeadgearType::None || eyewear != EyewearType::None || extraGear != ExtraGearType::None;
        }
        // The worn items joined with " + ", in the current language; "Nessun accessorio" for none.
        std::string GetSummaryLabel(bool isFemale) const;
    };

    // A set for one coach; every slot empty until the accessories are built.
    static AccessoryLoadout RollRandomLoadout(bool isFemale, float chancePerSlot);
    // Builds the set on the model; every material made goes into `materials`.
    static void ApplyAccessoriesToCoach(GameObject* root, bool isFemale, const AccessoryLoadout& loadout,
                                        const CoachOutfitStyle& outfit, const CoachShoeStyle& shoe,
                                        std::vector<Ref<Material>>& materials);
};

} // namespace jv
