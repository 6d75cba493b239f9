// The desktop's "BandModel" scene: the band model alone with its own scripts. Stepped here with scripted keys
// and mouse, and once in the real window, where its face is read back from the screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/DesktopBandScene.h"
#include "desktop/WindowShot.h"
#include "menus/OnboardingSafetyScreen.h"
#include "menus/RunScreens.h"
#include "platform/input/Input.h"
#include "platform/render/Texture.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Prefs.h"
#include "support/EngineFixture.h"
#include "wrist/SmartbandController.h"
#include "wrist/SmartbandStatsSync.h"

namespace jv {
namespace {

class BandModelSceneTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        RunScreens::AutoBoot = false;
        SceneManager::Register("BandModel", app::BuildBandModelScene);
        engine->Start("BandModel");
        Run(0.1f);
        band = GameObject::FindWithTag("Player");
        ASSERT_NE(band, nullptr);
        face = band->GetComponentInChildren<smartband_controller>();
        ASSERT_NE(face, nullptr);
    }
    void TearDown() override {
        RunScreens::AutoBoot = true;
        test::EngineTest::TearDown();
    }
    // Frames of 0.02 s, game and real time alike, as the window's are when it keeps pace.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50.0f + 0.5f); ++i) engine->Step(0.02f, 0.02f);
    }
    void Hold(Key k, float seconds) {
        InputFeed::Press(k);
        Run(seconds);
        InputFeed::Release(k);
        Run(0.02f);
    }
    int Pulse() const { return std::stoi(face->pulse_text->text()); }

    GameObject* band = nullptr;
    smartband_controller* face = nullptr;
};

TEST_F(BandModelSceneTest, TheBandKeepsItsOwnFaceOnTheSimulatedClock) {
    // The watch's start-up found no band to take over.
    EXPECT_EQ(SmartbandStatsSync::Instance(), nullptr);
    EXPECT_TRUE(face->enabled());
    EXPECT_EQ(face->time_type, smartband_controller::TIME_TYPE::CUSTOM);
    EXPECT_EQ(face->steps_text->text(), "00000");
    EXPECT_EQ(face->pulse_text->text(), "050");
    EXPECT_EQ(face->date_text->text(), "01.01.00");
    // A minute of its clock each second.
    Run(2.0f);
    EXPECT_EQ(face->hour_text->text(), "00");
    EXPECT_EQ(face->minute_text->text(), "03");
}

TEST_F(BandModelSceneTest, TheArrowsWalkItIntoTheZoneWhereThePulseClimbsAndFallsBackOutside) {
    const Vector3 start = band->transform()->position();
    Hold(Key::RightArrow, 0.9f);
    EXPECT_NEAR(band->transform()->position().x - start.x, 0.9f, 0.04f);
    // A step each 0.3 m, counted at the next check of every 0.1 s: two or three for 0.9 m.
    const int steps = std::stoi(face->steps_text->text());
    EXPECT_GE(steps, 2);
    EXPECT_LE(steps, 3);
    // Inside the zone since about 0.55 m: a beat a physics step, up to 150.
    EXPECT_GT(Pulse(), 55);
    Run(2.5f);
    EXPECT_EQ(face->pulse_text->text(), "150");

    // Back out to the left: the zone lets go, and the pulse falls a beat a second.
    Hold(Key::LeftArrow, 0.9f);
    EXPECT_GE(std::stoi(face->steps_text->text()), steps + 2);
    const int out = Pulse();
    EXPECT_LE(out, 150);
    Run(3.0f);
    EXPECT_NEAR(Pulse(), out - 3, 1);
    // Up and down move it along its own depth axis.
    const float z = band->transform()->position().z;
    Hold(Key::UpArrow, 0.5f);
    EXPECT_NEAR(band->transform()->position().z - z, 0.5f, 0.04f);
}

TEST_F(BandModelSceneTest, TheRightButtonTurnsItWithinThirtyFiveDegrees) {
    // Without the button the mouse leaves it be.
    InputFeed::MoveMouseBy({300.0f, 0.0f});
    Run(0.5f);
    EXPECT_NEAR(Quaternion::Angle(band->transform()->rotation(), Quaternion::identity()), 0.0f, 0.01f);

    InputFeed::PressMouse(MouseButton::Right);
    const struct {
        Vector2 move;
        float x, y; // degrees, signed
    } cases[] = {{{20.0f, 0.0f}, 0.0f, 20.0f}, {{5000.0f, 0.0f}, 0.0f, 35.0f}, {{-9000.0f, 0.0f}, 0.0f, -35.0f},
                 {{0.0f, -9000.0f}, 35.0f, -35.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move.x + c.move.y);
        InputFeed::MoveMouseBy(c.move);
        Run(1.0f);
        const Quaternion want = Quaternion::Euler(c.x, c.y, 0.0f);
        EXPECT_NEAR(Quaternion::Angle(band->transform()->rotation(), want), 0.0f, 0.5f);
    }
    InputFeed::ReleaseMouse(MouseButton::Right);
}

// The real window: the arrows walk the band into the zone, and its face shows its steps and a pulse near 150.
class BandModelWindowTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
        if (std::system("command -v tesseract >/dev/null 2>&1") != 0) GTEST_SKIP() << "tesseract is not installed";
        // The guide would cover the view.
        Prefs::SetInt(OnboardingSafetyScreen::PrefSkipKey, 1);
        Prefs::SetInt("HLM_BUILD_RESET_EPOCH", 2);
        Prefs::Save();
    }

    // The digits OCR reads in the image's pixels of one colour within a box (x, and rows from the top).
    std::string ReadDigits(const Texture2D& image, int x0, int x1, int top, int bottom, bool (*ink)(Color32)) {
        constexpr int kScale = 4, kPad = 24;
        const int w = (x1 - x0) * kScale + 2 * kPad, h = (bottom - top) * kScale + 2 * kPad;
        Texture2D big(w, h, TextureFormat::RGBA32, false);
        big.Fill(Color::white());
        for (int y = 0; y < h - 2 * kPad; ++y)
            for (int x = 0; x < w - 2 * kPad; ++x)
                if (ink(image.GetPixel32(x0 + x / kScale, image.height() - 1 - (top + y / kScale))))
                    big.SetPixel(x + kPad, h - 1 - (y + kPad), Color::black());
        const std::vector<uint8_t> png = big.EncodeToPNG();
        const std::filesystem::path in = dataDir.path() / "digits.png", text = dataDir.path() / "digits";
        EXPECT_TRUE(WriteFileAtomic(in, std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
        const std::string cmd = "tesseract " + in.string() + " " + text.string() +
                                " --psm 7 -c tessedit_char_whitelist=0123456789 >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream f(text.string() + ".txt");
        std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::erase_if(s, [](char c) { return c < '0' || c > '9'; });
        return s;
    }
};

bool StepsInk(Color32 c) { return c.b > 200 && c.g > 170 && c.r < 150; }
bool PulseInk(Color32 c) { return c.r > 200 && c.g < 140 && c.b < 150; }

TEST_F(BandModelWindowTest, TheArrowsCountStepsAndTheZoneRaisesThePulse) {
    Texture2D image(1, 1);
    const std::filesystem::path shot = dataDir.path() / "band.png";
    ASSERT_NO_FATAL_FAILURE(test::ShootWindow("", "--scene BandModel --seconds 4.5 --press right@1-1.9 --data-dir " +
                                                      dataDir.path().string(),
                                              shot, dataDir.path() / "out.txt", image));
    // The steps line is the only cyan of the view; the pulse line lies under it on the face.
    int x0 = image.width(), x1 = -1, top = image.height(), bottom = -1;
    for (int row = 0; row < image.height(); ++row)
        for (int x = 0; x < image.width(); ++x)
            if (StepsInk(image.GetPixel32(x, image.height() - 1 - row))) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), top = std::min(top, row), bottom = std::max(bottom, row);
            }
    ASSERT_GT(x1, x0) << "no steps line in the view";
    // The band stands right of the view's middle, in the zone.
    EXPECT_GT((x0 + x1) / 2, image.width() / 2);
    const int h = bottom - top + 1;
    const std::string steps = ReadDigits(image, x0 - 4, x1 + 4, top - 4, bottom + 4, StepsInk);
    // The face's five digits are pinned in-process; OCR may merge the leading zeros, so the count is read.
    const std::string count = steps.substr(std::min(steps.find_first_not_of('0'), steps.size()));
    EXPECT_TRUE(count == "2" || count == "3") << steps;
    // The pulse's digits, right of the heart, a line under the steps.
    const std::string pulse = ReadDigits(image, x0 + (x1 - x0) / 5, x1 + h, bottom + 2, bottom + 2 + 2 * h, PulseInk);
    ASSERT_EQ(pulse.size(), 3u) << pulse;
    EXPECT_GE(std::stoi(pulse), 140) << pulse;
}

} // namespace
} // namespace jv
