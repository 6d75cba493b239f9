// The stored calibration: 12 numbers, written in the invariant culture and read back half by half.
#include "platform/store/Prefs.h"
#include "wrist_watch/WatchFixture.h"

namespace jv::test {
namespace {

TEST(PoseText, ParseTakesSixPlainNumbersFromItsStart) {
    struct Row {
        const char* text;
        int start;
        bool ok;
        Vector3 pos, eul;
    } rows[] = {
        {"1;2;3;4;5;6", 0, true, {1, 2, 3}, {4, 5, 6}},
        {"  1;2;3;4;5;6  ", 0, true, {1, 2, 3}, {4, 5, 6}},
        {"1; -2.5 ;+3;4e1;5E-1;.5", 0, true, {1, -2.5f, 3}, {40, 0.5f, 0.5f}},
        {"1;2;3;4;5;6;7;8;9;10;11;12", 6, true, {7, 8, 9}, {10, 11, 12}},
        {"1;2;3;4;5;6", 6, false, {}, {}},        // too few entries for the second half
        {"1;2;3;4;5", 0, false, {}, {}},
        {"1;2;3;4;5;6;x", 6, false, {}, {}},
        {"1;2;3;;5;6", 0, false, {}, {}},          // empty entries are kept, and do not parse
        {"1;2,5;3;4;5;6", 0, false, {}, {}},       // a comma is no decimal mark here
        {"0x1A;2;3;4;5;6", 0, false, {}, {}},      // no hex
        {"inf;2;3;4;5;6", 0, false, {}, {}},       // nor infinities: a pose must be a place
        {"1;2;3;nan;5;6", 0, false, {}, {}},
        {"1e39;2;3;4;5;6", 0, false, {}, {}},      // beyond a float
        {"", 0, false, {}, {}},
    };
    for (const Row& r : rows) {
        Vector3 p{9, 9, 9}, e{9, 9, 9};
        EXPECT_EQ(SmartbandMount::Parse(r.text, r.start, p, e), r.ok) << r.text;
        // Both outputs start at zero, read or not.
        EXPECT_EQ(p, r.pos) << r.text;
        EXPECT_EQ(e, r.eul) << r.text;
    }
}

class PoseTextTest : public WatchTest {};

TEST_F(PoseTextTest, TheDefaultsWriteAndReadBack) {
    StartRig();
    EXPECT_EQ(mount->PoseString(), "-0.01;-0.0363;-0.0879;324.27;352.87;308.38;0.025;0.004;0.003;0;0;0");
    mount->watchPos = {0.123456f, -1.5f, 2.0f};
    mount->handWatchEuler = {359.99999f, 0.00004f, 12.34567f};
    const std::string text = mount->PoseString();
    EXPECT_EQ(text, "0.1235;-1.5;2;324.27;352.87;308.38;0.025;0.004;0.003;360;0;12.3457");
    Vector3 p, e;
    ASSERT_TRUE(SmartbandMount::Parse(text, 0, p, e));
    EXPECT_NEAR(p.x, 0.1235f, 1e-6f);
    ASSERT_TRUE(SmartbandMount::Parse(text, 6, p, e));
    EXPECT_NEAR(e.z, 12.3457f, 1e-5f);
    mount->SaveCalibration();
    EXPECT_EQ(Prefs::GetString(SmartbandMount::CalibKey), text);
}

// What the mount takes at its start: a stored text overrides the defaults half by half.
TEST_F(PoseTextTest, AStoredCalibrationOverridesHalfByHalf) {
    struct Row {
        const char* stored;
        Vector3 watchPos, handWatchPos;
    } rows[] = {
        {"0.1;0.2;0.3;1;2;3", {0.1f, 0.2f, 0.3f}, {0.025f, 0.004f, 0.003f}},
        {"0.1;0.2;0.3;1;2;3;bad;0;0;0;0;0", {0.1f, 0.2f, 0.3f}, {0.025f, 0.004f, 0.003f}},
        {"0,1;0.2;0.3;1;2;3;0.5;0.5;0.5;0;0;0", {-0.01f, -0.0363f, -0.0879f}, {0.5f, 0.5f, 0.5f}},
        {"garbage", {-0.01f, -0.0363f, -0.0879f}, {0.025f, 0.004f, 0.003f}},
    };
    for (const Row& r : rows) {
        engine.reset();
        engine = std::make_unique<Engine>();
        Prefs::SetString(SmartbandMount::CalibKey, r.stored);
        StartRig();
        Frames(1);
        EXPECT_EQ(mount->watchPos, r.watchPos) << r.stored;
        EXPECT_EQ(mount->handWatchPos, r.handWatchPos) << r.stored;
    }
}

} // namespace
} // namespace jv::test
