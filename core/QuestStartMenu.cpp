/*
 * Shows the menu panel when the scene starts, then hands the chosen minutes to the game manager as
 * a float and hides the panel if deactivateOnStart is set.
 */
#include "core/QuestStartMenu.h"

#include "core/QuestGameManager.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"

namespace jv {

JV_REGISTER_COMPONENT(QuestStartMenu);

void QuestStartMenu::Start() {
    if (menuPanel) menuPanel->SetActive(true);
}

void QuestStartMenu::SelectDuration(int minutes) {
    Log::Info(Format(Culture::Invariant(), "[MENU] Selezionata durata: {0} minuti.", minutes));
    if (QuestGameManager* gm = QuestGameManager::Instance()) gm->StartGame(static_cast<float>(minutes));
    if (deactivateOnStart && menuPanel) menuPanel->SetActive(false);
}

} // namespace jv
