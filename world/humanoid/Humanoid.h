#pragma once
// Humanoid models built in code: a named skeleton, a low-poly body of rigid parts skinned to it (each vertex
// follows one bone), material slots, and an animator with a humanoid avatar.
//
// Root at the feet, facing +z. Bones are named "Rig:" + the standard bone name ("Rig:Hips", "Rig:Head"), except
// the lower arms, "Rig:LeftForeArm" and "Rig:RightForeArm", which accessory fitting looks for. Every bone's frame
// is aligned with the model (x right, y up, z forward) except the lower arms and hands, whose +y runs down the
// arm toward the fingers. Under the head bone: "HeadTop" (the crown, at the model's full height) and "Face"
// (between the eyes, on the face's surface), for fitting accessories.
//
// Citizens carry one skinned renderer ("Body") with five slots, in this order: "M_Skin_##", "M_Shirt_##",
// "M_Pants_##", "M_Shoes_##", "M_Hair_##" (## the model's two-digit tag). Cloth slots use a shader with
// "_MainTex" at queue 2000; the hair carries "_Color". Coaches carry one skinned renderer per garment, named by
// the garment words the outfit recolouring reads (Sara: "Sara_Body", "Sara_Hair", "Sara_Cloth", "Sara_Sneakers",
// "Sara_Socks"; Adam: "Adam_Body", "Adam_Hair", "Adam_Top", "Adam_Shorts", "Adam_Sneakers") and their own
// glasses under "Eyewear" on the head. "Sara_Cloth" is one piece with one material, top and bottom together;
// its uv is (x, height above the waist) of the model as built, for the outfit shader.
//
// Colliders and other behaviour are left to the caller.
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/math/Color.h"
#include "platform/scene/Engine.h"

namespace jv {

enum class HumanoidLook { Citizen, CoachSara, CoachAdam };
enum class HairStyle { Short, Long, Bun, Cap };

struct HumanoidDesc {
    std::string name = "Humanoid";
    HumanoidLook look = HumanoidLook::Citizen;
    float height = 1.75f;  // feet to crown, metres
    bool female = false;
    bool child = false;
    float girth = 1.0f;    // widths of body and limbs
    HairStyle hair = HairStyle::Short;
    bool longSleeves = false;
    bool shorts = false;   // bare lower legs
    bool skirt = false;
    bool jacket = false;   // a suit or office jacket: sleeves and a longer hem
    Color skin{0.87f, 0.70f, 0.58f, 1.0f};
    Color hairColor{0.20f, 0.14f, 0.09f, 1.0f};
    Color shirt{0.30f, 0.45f, 0.70f, 1.0f};
    Color pants{0.20f, 0.22f, 0.28f, 1.0f};
    Color shoes{0.12f, 0.12f, 0.12f, 1.0f};
    std::string tag = "01";  // the material names' number
    // Citizens: a controller with the states "walk", "idle1", "idle2", "talk1", "talk2" and "listen".
    // Coaches add "run" and "cheer". Without a controller the animator only has its avatar (for a mixer).
    bool withController = true;
};

// Builds the model as a new root object at the origin.
GameObject* BuildHumanoid(const HumanoidDesc& model);

HumanoidDesc CoachModel(bool female);
// The citizen templates: "Citizen_Male_Casual_01", "Citizen_Male_Suit_02", "Citizen_Female_Casual_01",
// "Citizen_Female_Office_02", "Citizen_Granny_01", "Citizen_Kid_Boy_01", "Citizen_Kid_Girl_01". The suit and
// the granny come without a controller.
std::vector<HumanoidDesc> CitizenModels();

} // namespace jv
