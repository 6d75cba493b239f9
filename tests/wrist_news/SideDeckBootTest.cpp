/*
 * Boots a scene and checks that one "SideDeck" object carries the NewsFeed through a scene reload
 * and a second SideDeck::Boot(), comparing pointers so that a replacement object is told apart
 * from the first.
 */
#include <gtest/gtest.h>

#include "platform/scene/Engine.h"
#include "support/EngineFixture.h"
#include "wrist/NewsFeed.h"
#include "wrist/SideDeck.h"

namespace jv {
namespace {

class SideDeckBootTest : public test::EngineTest {};

TEST_F(SideDeckBootTest, OnePersistentObjectCarriesTheNewsFeed) {
    SceneManager::Register("BootStreet", [] { GameObject::Create("Street"); });
    engine->Start("BootStreet");
    GameObject* deck = GameObject::Find("SideDeck");
    // A fatal check, because the next line dereferences deck.
    ASSERT_NE(deck, nullptr);
    NewsFeed* feed = deck->GetComponent<NewsFeed>();
    ASSERT_NE(feed, nullptr);
    Frames(2);
    // A reload keeps it, and booting again adds no second one.
    SceneManager::LoadScene("BootStreet");
    Frames(2);
    SideDeck::Boot();
    std::vector<NewsFeed*> feeds;
    FindObjectsOfType(feeds, true);
    ASSERT_EQ(feeds.size(), 1u);
    EXPECT_EQ(feeds[0], feed);
    EXPECT_EQ(GameObject::Find("SideDeck"), deck);
}

} // namespace
} // namespace jv
