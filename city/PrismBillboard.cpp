/*
 * Runs the billboard as a loop of a wait and a round of turns. When the wait ends, a routine flags
 * the parts, at once or spread over time; the per-frame pass turns flagged parts and drops a flag
 * once its part has gone past 120 degrees. The pass that finds no flag left tells the receivers on
 * the object and starts the next wait. The two lists turn and turned run parallel to
 * AdvertisementParts and are sized once, in Start. The cycler sets the mode between rounds, and
 * the mode is read when the wait ends.
 */
#include "city/PrismBillboard.h"

#include <cmath>

#include "platform/render/MeshRenderer.h"

namespace jv::billboard {

JV_REGISTER_COMPONENT(RotatingBillboardScript);
JV_REGISTER_COMPONENT(AnimationCycler);

const char* GetDescription(OperationDirection mode) {
    switch (mode) {
    case OperationDirection::AllAtOnce: return "All at once";
    case OperationDirection::LeftToRight: return "Left to right";
    case OperationDirection::RightToLeft: return "Right to left";
    case OperationDirection::InsideOut: return "Inside out";
    case OperationDirection::OutsideIn: return "Outside in";
    }
    return "Unknown";
}

void RotatingBillboardScript::Start() {
    // Without parts no routine starts, so the billboard stays still while Update runs over empty
    // lists.
    if (AdvertisementParts.empty()) return;
    turned.assign(AdvertisementParts.size(), 0.0f);
    turn.assign(AdvertisementParts.size(), false);
    StartRoutine(TurnToNextAdvertisement());
}

void RotatingBillboardScript::Update() {
    TryMoveParts();
    TryRetextureParts();
}

Routine RotatingBillboardScript::TurnToNextAdvertisement() {
    co_await WaitForSeconds(WaitBeforeTurnTime);
    // Cleared before a part is flagged: one that still held about 120 from the last round would
    // pass the limit on its first frame and snap back to the same face.
    std::fill(turned.begin(), turned.end(), 0.0f);
    StartTurn();
}

void RotatingBillboardScript::Mark(int part) {
    // The limit is the size fixed in Start, so a part added later gets textures but does not turn.
    if (part >= 0 && part < static_cast<int>(turn.size())) turn[static_cast<size_t>(part)] = true;
}

void RotatingBillboardScript::StartTurn() {
    // Inside the class the member hides the enum of the same name, hence the namespace on the case
    // labels.
    switch (OperationDirection) {
    case billboard::OperationDirection::AllAtOnce: StartTurnAllAtOnce(); break;
    case billboard::OperationDirection::LeftToRight: StartRoutine(StartTurnLeftToRight()); break;
    case billboard::OperationDirection::RightToLeft: StartRoutine(StartTurnRightToLeft()); break;
    case billboard::OperationDirection::InsideOut: StartRoutine(StartTurnInsideOut()); break;
    case billboard::OperationDirection::OutsideIn: StartRoutine(StartTurnOutsideIn()); break;
    default: break; // an unknown mode stops the billboard
    }
}

void RotatingBillboardScript::StartTurnAllAtOnce() {
    for (size_t i = 0; i < turn.size(); ++i) turn[i] = true;
}

// The staggered routines share the member partIndex as their counter, so two of them must not
// overlap.
Routine RotatingBillboardScript::StartTurnLeftToRight() {
    const int n = static_cast<int>(AdvertisementParts.size());
    for (partIndex = 0; partIndex < n; ++partIndex) {
        Mark(partIndex);
        co_await WaitForSeconds(WaitTimeBetweenParts);
    }
}

Routine RotatingBillboardScript::StartTurnRightToLeft() {
    const int n = static_cast<int>(AdvertisementParts.size());
    for (partIndex = n - 1; partIndex >= 0; --partIndex) {
        Mark(partIndex);
        co_await WaitForSeconds(WaitTimeBetweenParts);
    }
}

Routine RotatingBillboardScript::StartTurnInsideOut() {
    const int n = static_cast<int>(AdvertisementParts.size());
    const float half = static_cast<float>(n) / 2.0f;
    // Truncation turns the half steps into indexes. Four parts give half 2 and e 0.5, so the
    // passes flag 2 and 1, then 3 and 0. Five parts give 2.5 and 0: first 2 alone, then 3 and 1,
    // then 4 and 0.
    const float e = n % 2 == 0 ? 0.5f : 0.0f;
    for (partIndex = 0; partIndex <= n / 2; ++partIndex) {
        const int up = static_cast<int>(std::trunc(half + e + static_cast<float>(partIndex)));
        const int down = static_cast<int>(std::trunc(half - e - static_cast<float>(partIndex)));
        if (up < n) Mark(up);
        if (down >= 0) Mark(down);
        co_await WaitForSeconds(WaitTimeBetweenParts);
    }
}

Routine RotatingBillboardScript::StartTurnOutsideIn() {
    const int n = static_cast<int>(AdvertisementParts.size());
    // The bound includes n / 2 so that an odd row reaches its middle: five parts go 4 and 0, 3 and
    // 1, then 2.
    for (partIndex = 0; partIndex <= n / 2; ++partIndex) {
        Mark(n - 1 - partIndex);
        Mark(partIndex);
        co_await WaitForSeconds(WaitTimeBetweenParts);
    }
}

void RotatingBillboardScript::TryMoveParts() {
    const float d = Turnspeed * Time::deltaTime();
    for (size_t i = 0; i < turn.size() && i < AdvertisementParts.size(); ++i) {
        if (!turn[i]) continue;
        GameObject* part = AdvertisementParts[i].get();
        if (!part) continue;
        Transform* t = part->transform();
        Vector3 e = t->localEulerAngles();
        e.y += d;
        t->SetLocalEulerAngles(e);
        turned[i] += d;
        // turned counts degrees travelled, not the heading, so the test works from each face and
        // across the wrap at 360.
        if (turned[i] <= 120.0f) continue;
        // Snap to the face boundary at or below the heading. Read back, a boundary may come out a hair
        // below itself (119.9999), which must not count as the face before it.
        e = t->localEulerAngles();
        // Cuts the overshoot so that errors don't add up: a heading of 120.4 becomes 120.
        float snapped = std::floor((e.y + 0.01f) / 120.0f) * 120.0f;
        if (snapped >= 360.0f) snapped -= 360.0f;
        t->SetLocalEulerAngles({e.x, snapped, e.z});
        turn[i] = false;
        bool any = false;
        // The round ends when no flag is set, so the pause between parts must stay shorter than
        // one part's turn, about 1.7 seconds at 70 degrees a second.
        for (bool b : turn) any = any || b;
        if (!any) {
            ++turnsCompleted_;
            SendAnimationEnded();
            StartRoutine(TurnToNextAdvertisement());
        }
    }
}

void RotatingBillboardScript::SendAnimationEnded() {
    for (auto& c : gameObject()->components())
        if (c->alive())
            if (auto* r = dynamic_cast<AnimationEndedReceiver*>(c.get())) r->AnimationEnded();
}

void RotatingBillboardScript::TryRetexturePart(Texture* advertisement, Ref<Texture>& lastApplied, int position) {
    if (AdvertisementParts.empty() || !advertisement || advertisement == lastApplied.get()) return;
    for (const Ref<GameObject>& p : AdvertisementParts) {
        MeshRenderer* r = p ? p->GetComponent<MeshRenderer>() : nullptr;
        if (!r || r->materialCount() <= position) continue;
        if (Material* m = r->materials()[static_cast<size_t>(position)].get()) m->SetMainTexture(advertisement);
        // Recorded once a part has this slot; until then the texture is tried again each frame.
        lastApplied = advertisement;
    }
}

void RotatingBillboardScript::TryRetextureParts() {
    TryRetexturePart(Advertisement2.get(), advertisement2, 0);
    TryRetexturePart(Advertisement1.get(), advertisement1, 1);
    TryRetexturePart(Advertisement3.get(), advertisement3, 2);
}

void AnimationCycler::Start() {
    rotatingBillboardScript = GetComponent<RotatingBillboardScript>();
    UpdateAnimationLabel();
}

void AnimationCycler::AnimationEnded() {
    if (RotatingBillboardScript* b = rotatingBillboardScript.get()) {
        int next = static_cast<int>(b->OperationDirection) + 1;
        // The last mode, 4, gives 5 and wraps to 0.
        if (next < 0 || next > 4) next = 0;
        b->OperationDirection = static_cast<OperationDirection>(next);
    }
    UpdateAnimationLabel();
}

void AnimationCycler::UpdateAnimationLabel() {
    Text* label = OperationDirectionLabel.get();
    RotatingBillboardScript* b = rotatingBillboardScript.get();
    if (label && b) label->SetText(GetDescription(b->OperationDirection));
}

} // namespace jv::billboard
