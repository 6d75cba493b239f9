/*
 * Drives the board that turns a row of three-sided prisms by 120 degrees at a time, and the
 * component that changes its turning mode after each turn. Tests build a small row, change
 * settings before the first step, then advance the engine and watch headings, marked parts or the
 * completed-turn count. Staggered modes are checked by the order in which parts begin to turn, the
 * rest by when and where a turn ends. The last test covers how the board's three images reach the
 * material slots of its parts.
 */
#include <gtest/gtest.h>

#include <set>

#include "city/PrismBillboard.h"
#include "city_billboard/BillboardFixture.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace jv::test {
namespace {

// A row of n prisms with three material slots each, under one billboard object (switched on at the end
// so that the settings are in place when it starts).
struct PrismRow {
    GameObject* root = nullptr;
    RotatingBillboardScript* board = nullptr;
    std::vector<GameObject*> parts;

    // All parts start with the same mesh and the same material in every slot, so any difference
    // between their materials later comes from the board.
    explicit PrismRow(int n, int slots = 3) {
        root = GameObject::Create("Prisms");
        board = root->AddComponent<RotatingBillboardScript>();
        Mesh* mesh = BuildPrismSlatMesh(0.9f, 2.4f, 0.0f, 0.0f, 1.0f);
        Material* m = Material::Create(Shader::Standard(), "M_Face");
        for (int i = 0; i < n; ++i) {
            GameObject* p = GameObject::Create("Prism");
            p->transform()->SetParent(root->transform(), false);
            p->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
            p->AddComponent<MeshRenderer>()->SetSharedMaterials(std::vector<Ref<Material>>(static_cast<size_t>(slots), Ref<Material>(m)));
            parts.push_back(p);
            // Parts are listed in creation order, so index i means the same prism in `parts`, in
            // isTurning and in the expected sets.
            board->AdvertisementParts.emplace_back(p);
        }
    }
    float Heading(int i) const { return parts[static_cast<size_t>(i)]->transform()->localEulerAngles().y; }
    std::set<int> Turning() const {
        std::set<int> s;
        for (int i = 0; i < static_cast<int>(parts.size()); ++i)
            if (board->isTurning(i)) s.insert(i);
        return s;
    }
};

using PrismBoard = EngineTest;

// An empty set stands for a step that marks no new part, as with four parts from the inside out:
// {1, 2}, then {0, 3}, then nothing.
struct MarkCase {
    OperationDirection mode;
    int parts;
    std::vector<std::set<int>> steps; // parts newly marked at each step
};

TEST_F(PrismBoard, StaggeredModesMarkPartsInTheirOrder) {
    const MarkCase cases[] = {
        {OperationDirection::LeftToRight, 4, {{0}, {1}, {2}, {3}}},
        {OperationDirection::RightToLeft, 4, {{3}, {2}, {1}, {0}}},
        {OperationDirection::InsideOut, 5, {{2}, {1, 3}, {0, 4}}},
        {OperationDirection::InsideOut, 4, {{1, 2}, {0, 3}, {}}},
        {OperationDirection::OutsideIn, 5, {{0, 4}, {1, 3}, {2}}},
        {OperationDirection::OutsideIn, 4, {{0, 3}, {1, 2}, {}}},
        {OperationDirection::AllAtOnce, 3, {{0, 1, 2}}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.parts);
        engine.reset();
        engine = std::make_unique<Engine>();
        PrismRow row(c.parts);
        row.board->OperationDirection = c.mode;
        // At speed zero no part ever reaches the next face, so the set of turning parts only grows
        // and each step shows up as its new members.
        row.board->Turnspeed = 0.0f; // marked parts stay marked
        row.board->WaitBeforeTurnTime = 1.0f;
        row.board->WaitTimeBetweenParts = 0.1f;
        std::set<int> seen;
        std::vector<std::set<int>> steps;
        // The 1 s rest and at most three gaps of 0.1 s fit easily into 2 s, and a 0.01 s frame is
        // short enough to keep two steps from falling together.
        for (int f = 0; f < 200; ++f) { // 2 s at 100 Hz
            engine->Step(0.01f);
            // Comparing with the previous frame's set isolates the parts that were marked in this
            // frame.
            std::set<int> now = row.Turning(), fresh;
            for (int p : now)
                if (!seen.count(p)) fresh.insert(p);
            if (!fresh.empty()) steps.push_back(fresh);
            seen = now;
        }
        // Steps that mark nothing cannot be seen from outside, so they are dropped from the
        // expectation before the comparison.
        std::vector<std::set<int>> expected;
        for (auto& s : c.steps)
            if (!s.empty()) expected.push_back(s);
        EXPECT_EQ(steps, expected);
    }
}

TEST_F(PrismBoard, ATurnStartsAfterTheRestAndTakesAboutOnePointSevenSeconds) {
    PrismRow row(4);
    float started = -1.0f, ended = -1.0f;
    // 14 s hold two full turns: 5 s of rest and 120 / 70 = 1.71 s of turning end at 6.71 s, and
    // the second turn ends at about 13.43 s. A third would not begin until after 18 s.
    for (int f = 0; f < 72 * 14; ++f) {
        engine->Step(1.0f / 72.0f);
        const float t = Time::time();
        // One frame turns a part by 70 / 72, nearly one degree, so the first moving frame already
        // passes this threshold.
        if (started < 0 && row.Heading(0) > 0.01f) started = t;
        if (ended < 0 && row.board->turnsCompleted() == 1) ended = t;
    }
    EXPECT_NEAR(started, 5.0f, 0.03f);
    EXPECT_NEAR(ended - started, 120.0f / 70.0f, 0.03f);
    EXPECT_EQ(row.board->turnsCompleted(), 2); // the next one 5 s after the first ended
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(row.Heading(i), 240.0f, 1e-3f);
}

// A turn goes to the next multiple of 120, not 120 degrees on from wherever the part stands: from
// 90 it stops at 120. A heading a hair below a boundary counts as being on it, so 119.9999 goes on
// to 240 instead of ending after a tiny movement.
TEST_F(PrismBoard, TurnsEndOnAFaceBoundary) {
    const struct {
        float from, to;
    } cases[] = {{0, 120}, {120, 240}, {240, 0}, {90, 120}, {119.9999f, 240}, {239.9999f, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.from);
        engine.reset();
        engine = std::make_unique<Engine>();
        PrismRow row(1);
        row.parts[0]->transform()->SetLocalEulerAngles({0.0f, c.from, 0.0f});
        row.board->WaitBeforeTurnTime = 0.1f;
        // 300 frames are about 4.2 s, more than the 0.1 s rest and one full turn need.
        for (int f = 0; f < 300 && row.board->turnsCompleted() == 0; ++f) engine->Step(1.0f / 72.0f);
        ASSERT_EQ(row.board->turnsCompleted(), 1);
        float h = row.Heading(0);
        // A heading that ends just under 360 is the same as one at 0, so it is unwrapped before
        // the comparison.
        if (h > 359.99f) h -= 360.0f;
        EXPECT_NEAR(h, c.to, 1e-3f);
    }
}

TEST_F(PrismBoard, TheCyclerStepsThroughTheModesAndNamesThem) {
    PrismRow row(5);
    GameObject* labelGo = GameObject::Create("Label");
    Text* label = labelGo->AddComponent<Text>();
    auto* cycler = row.root->AddComponent<AnimationCycler>();
    cycler->OperationDirectionLabel = label;
    Frames(1);
    EXPECT_EQ(label->text(), "All at once");
    // The board starts with all parts at once, so the list begins with the mode that follows and
    // wraps round to the first after five turns.
    const char* names[] = {"Left to right", "Right to left", "Inside out", "Outside in", "All at once"};
    for (int turn = 0; turn < 5; ++turn) {
        const int before = row.board->turnsCompleted();
        // The loop waits for the count to change instead of a fixed time, because staggered modes
        // take longer than turning all parts together. The label must already be right in the
        // frame where the count rises.
        for (int f = 0; f < 72 * 10 && row.board->turnsCompleted() == before; ++f) engine->Step(1.0f / 72.0f);
        EXPECT_EQ(label->text(), names[turn]) << turn;
    }
    EXPECT_EQ(row.board->OperationDirection, OperationDirection::AllAtOnce); // the sixth turn
}

TEST_F(PrismBoard, AnUnknownModeStopsTheBoard) {
    PrismRow row(3);
    row.board->OperationDirection = static_cast<OperationDirection>(7);
    GameObject* labelGo = GameObject::Create("Label");
    Text* label = labelGo->AddComponent<Text>();
    auto* cycler = row.root->AddComponent<AnimationCycler>();
    cycler->OperationDirectionLabel = label;
    // In 15 s a working board would have completed two turns, so a count of zero means that it
    // never started one.
    Seconds(15.0f);
    EXPECT_EQ(row.board->turnsCompleted(), 0);
    EXPECT_NEAR(row.Heading(0), 0.0f, 1e-4f);
    EXPECT_EQ(label->text(), "Unknown");
    EXPECT_STREQ(GetDescription(static_cast<OperationDirection>(-1)), "Unknown");
}

TEST_F(PrismBoard, NoPartsNoTurns) {
    GameObject* go = GameObject::Create("Empty");
    auto* b = go->AddComponent<RotatingBillboardScript>();
    // An image is set although there is no part to take it, so applying images has to cope with an
    // empty list as well.
    b->Advertisement1 = Texture2D::Create(2, 2);
    Seconds(12.0f);
    EXPECT_EQ(b->turnsCompleted(), 0);
}

TEST_F(PrismBoard, ImagesGoToTheirSlotsOnlyWhenTheyChange) {
    PrismRow row(3, 3);
    // A part with two slots takes slots 0 and 1 only.
    GameObject* narrow = GameObject::Create("Narrow");
    narrow->AddComponent<MeshFilter>()->SetSharedMesh(BuildPrismSlatMesh(0.9f, 2.4f, 0.0f, 0.0f, 1.0f));
    Material* m = Material::Create(Shader::Standard(), "M_Two");
    // With two slots, the third image has nowhere to go on this part and must be skipped without
    // disturbing the others.
    narrow->AddComponent<MeshRenderer>()->SetSharedMaterials({Ref<Material>(m), Ref<Material>(m)});
    row.board->AdvertisementParts.emplace_back(narrow);
    Texture2D *a1 = Texture2D::Create(2, 2), *a2 = Texture2D::Create(2, 2), *a3 = Texture2D::Create(2, 2);
    row.board->Advertisement1 = a1;
    row.board->Advertisement2 = a2;
    row.board->Advertisement3 = a3;
    Frames(1);
    for (GameObject* p : row.parts) {
        auto& mats = p->GetComponent<MeshRenderer>()->materials();
        // The numbering is crossed: the first image goes to slot 1 and the second to slot 0, while
        // the third goes to slot 2.
        EXPECT_EQ(mats[0]->mainTexture(), a2);
        EXPECT_EQ(mats[1]->mainTexture(), a1);
        EXPECT_EQ(mats[2]->mainTexture(), a3);
    }
    auto& two = narrow->GetComponent<MeshRenderer>()->materials();
    EXPECT_EQ(two[0]->mainTexture(), a2);
    EXPECT_EQ(two[1]->mainTexture(), a1);
    // Unchanged fields are not applied again; a changed one is.
    Material* slot1 = row.parts[0]->GetComponent<MeshRenderer>()->materials()[1].get();
    // Clearing the texture behind the board's back shows whether it writes again: it stays null as
    // long as the board's own field is unchanged.
    slot1->SetMainTexture(nullptr);
    Frames(1);
    EXPECT_EQ(slot1->mainTexture(), nullptr);
    Texture2D* b1 = Texture2D::Create(2, 2);
    row.board->Advertisement1 = b1;
    Frames(1);
    EXPECT_EQ(slot1->mainTexture(), b1);
    // Changing the first image leaves the slot of the second one as it was.
    EXPECT_EQ(row.parts[1]->GetComponent<MeshRenderer>()->materials()[0]->mainTexture(), a2);
    // Every part has its own material copies.
    EXPECT_NE(row.parts[0]->GetComponent<MeshRenderer>()->materials()[0].get(),
              row.parts[1]->GetComponent<MeshRenderer>()->materials()[0].get());
}

} // namespace
} // namespace jv::test
