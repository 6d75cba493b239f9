#pragma once
// The side deck: one per application, on the persistent object "SideDeck" with the news feed.
// For now the object carries the news feed alone; the deck's panel joins it later.
namespace jv {

class SideDeck {
public:
    // Start-up hook, once after the first scene has loaded: creates "SideDeck" (kept across scene
    // loads) with its NewsFeed unless one already exists.
    static void Boot();
};

} // namespace jv
