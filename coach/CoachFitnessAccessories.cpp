#include "coach/CoachFitnessAccessories.h"

#include "core/Loc.h"

namespace jv {

std::string CoachFitnessAccessories::AccessoryLoadout::GetSummaryLabel(bool) const {
    std::string out;
    auto add = [&](const char* label) {
        if (!out.empty()) out += " + ";
        out += Loc::T(label);
    };
    switch (headgear) {
    case HeadgearType::Hairband: add("Fascia Capelli"); break;
    case HeadgearType::RunningCap: add("Berretto Running"); break;
    case HeadgearType::SunVisor: add("Visiera Sport"); break;
    default: break;
    }
    if (eyewear != EyewearType::None) add(eyewear == EyewearType::Sunglasses ? "Occhiali da Sole" : "Occhiali Sportivi");
    if (extraGear == ExtraGearType::SportHeadphones) add("Cuffie Sport");
    else if (extraGear == ExtraGearType::GpsSportWatch) add("Orologio GPS");
    return out.empty() ? Loc::T("Nessun accessorio") : out;
}

CoachFitnessAccessories::AccessoryLoadout CoachFitnessAccessories::RollRandomLoadout(bool, float) { return {}; }

void CoachFitnessAccessories::ApplyAccessoriesToCoach(GameObject*, bool, const AccessoryLoadout&,
                                                      const CoachOutfitStyle&, const CoachShoeStyle&,
                                                      std::vector<Ref<Material>>&) {}

} // namespace jv
