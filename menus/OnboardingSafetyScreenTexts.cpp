// The guide's fixed texts in the six languages. They are tables of their own and do not go through Loc::T.
#include <array>

#include "menus/OnboardingSafetyScreen.h"

namespace jv {
namespace {

constexpr int kLanguages = 6;
constexpr int kFields = 16;

constexpr std::array<std::array<const char*, kFields>, kLanguages> kScreen{{
#include "menus/OnboardingTextsData.inc"
}};

enum Label { Confirm, Skip, Page1, Page2, LabelCount };
constexpr std::array<std::array<const char*, LabelCount>, kLanguages> kLabels{{
#include "menus/OnboardingLabelsData.inc"
}};

// Records and buttons: English to Portuguese by index, Italian for anything else.
int RecordIndex(int lang) { return lang >= 1 && lang < kLanguages ? lang : 0; }
// The page indicator: Italian and the others by index, English for anything else.
int IndicatorIndex(int lang) { return lang >= 0 && lang < kLanguages ? lang : 1; }

} // namespace

OnboardingSafetyScreen::LocalizedScreenData OnboardingSafetyScreen::GetLocalizedData(int lang) {
    const auto& t = kScreen[static_cast<size_t>(RecordIndex(lang))];
    LocalizedScreenData d;
    d.Title = t[0];
    d.Sub = t[1];
    d.RunTitle = t[2];
    d.RunBody = t[3];
    d.AnimCaption = t[4];
    d.CtrlTitle = t[5];
    d.CtrlBody = t[6];
    d.SafeTitle = t[7];
    d.SafeBody = t[8];
    d.ModeProgTitle = t[9];
    d.ModeProgBody = t[10];
    d.ModeFreeTitle = t[11];
    d.ModeFreeBody = t[12];
    d.ModePacerTitle = t[13];
    d.ModePacerBody = t[14];
    d.Hint = t[15];
    return d;
}

std::string_view OnboardingSafetyScreen::GetLocalizedConfirmBtn(int lang) {
    return kLabels[static_cast<size_t>(RecordIndex(lang))][Confirm];
}

std::string_view OnboardingSafetyScreen::GetLocalizedSkipLabel(int lang) {
    return kLabels[static_cast<size_t>(RecordIndex(lang))][Skip];
}

std::string_view OnboardingSafetyScreen::GetPageLabel(int lang, int page) {
    return kLabels[static_cast<size_t>(IndicatorIndex(lang))][page == 0 ? Page1 : Page2];
}

} // namespace jv
