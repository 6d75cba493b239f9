#pragma once
// What the run core needs of the scene's music player, which belongs to another part of the game: the music
// player component derives from MusicPlayerLink and publishes itself when it becomes the scene's player.
// The link reads as none once that component is destroyed.
#include <string>

namespace jv {

class Component;

class MusicPlayerLink {
public:
    virtual ~MusicPlayerLink() = default;
    // The user's music volume (0..1); the player plays at it times its own ducking factor.
    virtual void SetVolume(float vol) = 0;
    // Ducks the music for at least `duration` seconds of real time, by the player's own factor and rate.
    virtual void RequestDucking(float duration) = 0;
    // Moves to a random next track and announces it on the watch and the coach's bubble.
    virtual void NextStation() = 0;
    // The short label of what plays now, for the watch's header and banners.
    virtual std::string CurrentStationShortLabel() const { return "EDM"; }

    // `player` must also derive from MusicPlayerLink; null (or another type) clears the link.
    static void Publish(Component* player);
    // The published music player, or null.
    static MusicPlayerLink* Current();
};

} // namespace jv
