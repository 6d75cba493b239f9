#pragma once
// What the workout manager needs of the music player, the watch and the coach, which belong to other parts
// of the game. core/ never includes them: the manager adds them by type name through the component
// registry, and each of those components also derives from its link below, through which it is called.
// A scene without one finds none, and the caller skips what it would have done with it.
#include <string>
#include <string_view>

#include "core/MusicPlayerLink.h"
#include "platform/math/Vector3.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Statics.h"

namespace jv {

namespace run_types {
inline constexpr const char* MusicPlayer = "QuestWebRadioPlayer";
inline constexpr const char* CoachAvatar = "VirtualCoachPacer";
inline constexpr const char* CoachDirector = "CoachDirector";
inline constexpr const char* Watch = "SmartbandStatsSync";
inline constexpr const char* Pedestrian = "QuestPedestrian";
} // namespace run_types

// The first live component of the scene carrying link L, or null.
template <class L> L* FindLink() { return FindObjectOfType<L>(); }

class WatchLink {
public:
    virtual ~WatchLink() = default;
    // Shows the text as the watch's status banner for `seconds`, replacing any banner shown.
    virtual void ShowWatchBanner(const std::string& banner, float seconds) = 0;
    // The heart rate shown now, beats per minute.
    virtual float CurrentHeartRate() const = 0;
    // Calories since the watch was created (a workout does not reset them), kcal.
    virtual float TotalCaloriesKcal() const = 0;
};

class CoachAvatarLink {
public:
    virtual ~CoachAvatarLink() = default;
    virtual void ToggleCoachGender() = 0;
    virtual void CycleWorkoutMode() = 0;
    virtual void CycleRandomOutfitAndShoes() = 0;
    virtual std::string ActiveCoachName() const = 0;
    virtual std::string CurrentModeLabel() const = 0;
    // Shows the message in the coach's speech bubble for `seconds`.
    virtual void ShowCoachCallout(std::string_view message, float seconds) {}
    // Where the coach is and how it moves, for everyone who keeps clear of it (read every frame).
    virtual Vector3 CoachPosition() const { return Vector3::zero(); }
    virtual Vector3 CoachVelocity() const { return Vector3::zero(); }
    virtual bool IsCoachActive() const { return false; }
    // Puts the coach at once at its place ahead of the runner's position and view, with no velocity.
    virtual void SnapToPlayer() = 0;
    // The coach's root node: colliders under it belong to the coach.
    virtual Transform* CoachNode() const = 0;

    // The scene's coach publishes itself (`coach` must also derive from CoachAvatarLink; null clears it).
    static void Publish(Component* coach);
    // The published coach, or null once it is destroyed.
    static CoachAvatarLink* Current();
};

// The first live component of the scene (inactive objects included) whose registered type name is typeName.
Component* FindComponentByTypeName(const char* typeName);

// Whether a collider's object or one of its parents carries the city's pedestrian component.
bool BelongsToPedestrian(const Transform* t);

// The crowd manager derives from CrowdLink and publishes itself as the scene's crowd; the performance
// monitor reads its pedestrian count (0 without a crowd).
class CrowdLink {
public:
    virtual ~CrowdLink() = default;
    // Pedestrians currently out in the street.
    virtual int ActivePedestrianCount() const = 0;

    // `crowd` must also derive from CrowdLink; null (or another type) clears the link.
    static void Publish(Component* crowd) {
        current_ = dynamic_cast<CrowdLink*>(crowd) ? Ref<Component>(crowd) : Ref<Component>();
    }
    // The published crowd, or null once it is destroyed.
    static CrowdLink* Current() { return dynamic_cast<CrowdLink*>(current_->get()); }

private:
    static inline EngineStatic<Ref<Component>> current_;
};

} // namespace jv
