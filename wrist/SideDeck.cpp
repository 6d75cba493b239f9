#include "wrist/SideDeck.h"

#include "platform/scene/Engine.h"
#include "wrist/NewsFeed.h"

namespace jv {

void SideDeck::Boot() {
    if (FindObjectOfType<NewsFeed>(true)) return;
    GameObject* go = GameObject::Create("SideDeck");
    Engine::Current().DontDestroyOnLoad(go);
    go->AddComponent<NewsFeed>();
}

JV_STARTUP_HOOK(SideDeckBoot, StartupPhase::AfterSceneLoad, 50) { SideDeck::Boot(); }

} // namespace jv
