#pragma once
// The runner's rig, as the game finds it by tag and by name:
//   "PlayerRig"  tag "Player", layer "Player", CharacterController (feet at the origin), XRRig
//     "TrackingSpace"
//       "CenterEyeAnchor"        main camera (tag "MainCamera"), audio listener; 1.65 m up at rest
//       "LeftControllerAnchor"   > "[BuildingBlock] Controller Tracking Left"
//       "RightControllerAnchor"  > "[BuildingBlock] Controller Tracking Right"
//       "LeftHandAnchor"         > "[BuildingBlock] Hand Tracking left", "Smartband" (world/rig/BandModel.h)
//       "RightHandAnchor"        > "[BuildingBlock] Hand Tracking right"
// Each tracked hand carries XRHand, XRHandSkeleton, a SkinnedMeshRenderer with two material slots (palm,
// fingers), XRHandMeshRenderer and TrackedHandMesh.
// The simulated headset moves the anchors every frame.
#include "platform/scene/GameObject.h"

namespace jv {

// The tracked hands keep the side word in lower case: the hand-material set-up finds them by exact name,
// while the watch matches the lower-cased name ("left", "right", "buildingblock").
struct PlayerRigNames {
    static constexpr const char* Root = "PlayerRig";
    static constexpr const char* TrackingSpace = "TrackingSpace";
    static constexpr const char* CenterEye = "CenterEyeAnchor";
    static constexpr const char* LeftController = "LeftControllerAnchor";
    static constexpr const char* RightController = "RightControllerAnchor";
    static constexpr const char* LeftHand = "LeftHandAnchor";
    static constexpr const char* RightHand = "RightHandAnchor";
    static constexpr const char* LeftControllerModel = "[BuildingBlock] Controller Tracking Left";
    static constexpr const char* RightControllerModel = "[BuildingBlock] Controller Tracking Right";
    static constexpr const char* LeftTrackedHand = "[BuildingBlock] Hand Tracking left";
    static constexpr const char* RightTrackedHand = "[BuildingBlock] Hand Tracking right";
    static constexpr const char* Band = "Smartband";
};

constexpr float kEyeHeight = 1.65f;

// Builds the rig at a position and yaw (degrees) on the given layer and returns its root.
GameObject* BuildPlayerRig(Vector3 position, float yaw, int layer);

} // namespace jv
