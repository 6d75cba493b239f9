#pragma once
// A stand-alone billboard of upright three-sided prisms that all carry the same three images. Every few
// seconds the prisms turn 120 degrees, together or one after another in one of four staggered orders; the
// optional cycler on the same object switches to the next order after each complete turn and shows its name.
#include <vector>

#include "platform/render/Texture.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Text.h"

namespace jv::billboard {

enum class OperationDirection : int { AllAtOnce = 0, LeftToRight = 1, RightToLeft = 2, InsideOut = 3, OutsideIn = 4 };

// Components on the billboard's object that want to hear of each complete turn.
class AnimationEndedReceiver {
public:
    virtual ~AnimationEndedReceiver() = default;
    virtual void AnimationEnded() = 0;
};

class RotatingBillboardScript final : public Component {
    JV_COMPONENT(RotatingBillboardScript)
public:
    billboard::OperationDirection OperationDirection = billboard::OperationDirection::AllAtOnce;
    float Turnspeed = 70.0f;
    float WaitBeforeTurnTime = 5.0f;
    float WaitTimeBetweenParts = 0.1f;
    Ref<Texture> Advertisement1; // material slot 1
    Ref<Texture> Advertisement2; // material slot 0
    Ref<Texture> Advertisement3; // material slot 2
    std::vector<Ref<GameObject>> AdvertisementParts;

    void Start() override;
    void Update() override;

    Routine TurnToNextAdvertisement();
    void StartTurn();
    void StartTurnAllAtOnce();
    Routine StartTurnLeftToRight();
    Routine StartTurnRightToLeft();
    Routine StartTurnInsideOut();
    Routine StartTurnOutsideIn();
    void TryMoveParts();
    void TryRetextureParts();
    void TryRetexturePart(Texture* advertisement, Ref<Texture>& lastApplied, int position);

    bool isTurning(int part) const { return turn[static_cast<size_t>(part)]; }
    int turnsCompleted() const { return turnsCompleted_; }

private:
    void Mark(int part);
    void SendAnimationEnded();

    std::vector<float> turned;
    std::vector<bool> turn;
    int partIndex = 0;
    Ref<Texture> advertisement1, advertisement2, advertisement3;
    int turnsCompleted_ = 0;
};

class AnimationCycler final : public Component, public AnimationEndedReceiver {
    JV_COMPONENT(AnimationCycler)
public:
    Ref<Text> OperationDirectionLabel;

    void Start() override;
    void AnimationEnded() override;
    void UpdateAnimationLabel();
    bool wantsFrameCalls() const override { return false; }

private:
    Ref<RotatingBillboardScript> rotatingBillboardScript;
};

const char* GetDescription(OperationDirection mode);

} // namespace jv::billboard
