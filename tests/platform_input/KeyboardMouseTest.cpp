/*
 * Drives keyboard, mouse and typed-text input through InputFeed and reads it back through Input.
 * Events fed between two frames wait until Frames runs the engine. That call turns them into held
 * state, one-frame edges, text and movement sums. The order in these tests is therefore feed,
 * step, then query. A further frame with no new events shows which values fade and which stay.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

class KeyboardMouseTest : public test::EngineTest {};

TEST_F(KeyboardMouseTest, KeyEdgesLastOneFrameAndHeldLastsUntilRelease) {
    InputFeed::Press(Key::Space);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));
    EXPECT_FALSE(Input::GetKeyUp(Key::Space));

    InputFeed::Press(Key::Space); // auto-repeat from the driver: not a new press
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));

    InputFeed::Release(Key::Space);
    EXPECT_TRUE(Input::GetKey(Key::Space)) << "nothing changes before the next frame";
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(Key::Space));
    EXPECT_FALSE(Input::GetKey(Key::Space));
    // With no new event, this frame ends the release edge raised by the one before.
    Frames(1);
    EXPECT_FALSE(Input::GetKeyUp(Key::Space));
    EXPECT_FALSE(Input::anyKey());
}

TEST_F(KeyboardMouseTest, TapBetweenFramesIsSeenOnceAndFocusLossReleasesEverything) {
    InputFeed::Tap(Key::Escape);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    // Down and up are both true in the same frame although GetKey is false, so polling the held
    // state alone would miss the tap.
    EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
    EXPECT_FALSE(Input::GetKey(Key::Escape));
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));

    InputFeed::Press(Key::W);
    InputFeed::PressMouse(MouseButton::Left);
    Frames(1);
    InputFeed::ReleaseAll();
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(Key::W));
    // Index 0 reads the button that was pressed as MouseButton::Left.
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetKey(Key::W));
    EXPECT_FALSE(Input::GetMouseButton(MouseButton::Left));
}

TEST_F(KeyboardMouseTest, TypedCharactersArriveOncePerFrameInOrder) {
    std::u32string seen;
    auto sub = Input::textInput().Subscribe([&](char32_t c) { seen += c; });
    InputFeed::Type("Aè");
    InputFeed::Type(U'♫');
    // The byte 0xff can't occur in valid UTF-8, so it adds nothing to either result below.
    InputFeed::Type(std::string_view("\xff")); // a stray byte is dropped
    Frames(1);
    EXPECT_EQ(Input::inputString(), "Aè♫");
    // The subscriber receives whole code points, three here, while inputString holds the same text
    // as a narrow string.
    EXPECT_EQ(seen, U"Aè♫");
    Frames(1);
    // inputString is cleared by the next frame; seen keeps its text because the callback gets
    // nothing new.
    EXPECT_EQ(Input::inputString(), "");
    EXPECT_EQ(seen, U"Aè♫");
}

TEST_F(KeyboardMouseTest, MouseMovementAndWheelAreSummedPerFrame) {
    // This first frame fixes the start at (100, 50), so the next delta is measured from a known
    // point.
    InputFeed::MoveMouseTo({100, 50});
    Frames(1);
    InputFeed::MoveMouseTo({110, 40});
    InputFeed::MoveMouseTo({130, 45});
    InputFeed::MoveMouseBy({1, 1}); // relative motion of a locked pointer
    InputFeed::Scroll({0, 1});
    InputFeed::Scroll({0, 2});
    Frames(1);
    EXPECT_EQ(Input::mousePosition().x, 130);
    EXPECT_EQ(Input::mousePosition().y, 45);
    // x is 130 - 100 from the absolute moves plus 1 relative, and y is 45 - 50 + 1 = -4. The
    // relative part leaves mousePosition at (130, 45).
    EXPECT_EQ(Input::mouseDelta().x, 31);
    EXPECT_EQ(Input::mouseDelta().y, -4);
    EXPECT_EQ(Input::mouseScrollDelta().y, 3);
    Frames(1);
    EXPECT_EQ(Input::mouseDelta().x, 0);
    EXPECT_EQ(Input::mouseScrollDelta().y, 0);
    EXPECT_EQ(Input::mousePosition().x, 130);
}

TEST_F(KeyboardMouseTest, StateBelongsToOneEngine) {
    InputFeed::SetKeyboardPresent(true);
    InputFeed::Press(Key::A);
    Frames(1);
    ASSERT_TRUE(Input::GetKey(Key::A));
    // The old engine must be gone before the new one is built; the assignment alone would
    // construct the new one first.
    engine.reset();
    engine = std::make_unique<Engine>();
    Frames(1);
    EXPECT_FALSE(Input::GetKey(Key::A));
    EXPECT_FALSE(Input::keyboardPresent());
}

} // namespace
} // namespace jv
