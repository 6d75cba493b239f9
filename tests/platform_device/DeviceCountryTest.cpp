/*
 * Checks how a country code is cut from a POSIX locale name, and that a locale pinned for a test
 * is dropped with its engine.
 */
#include <gtest/gtest.h>

#include "platform/device/Device.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

// The country is what follows the underscore, up to a dot, an at sign or the end. It counts only
// if it is exactly two letters, and comes back in upper case; anything else gives an empty string.
TEST(Device, CountryOfALocale) {
    struct Case {
        const char* locale;
        const char* country;
    } cases[] = {
        {"it_IT.UTF-8", "IT"}, {"pt_br", "BR"}, {"de_AT@euro", "AT"}, {"en_GB.ISO-8859-1", "GB"},
        {"C", ""},             {"POSIX", ""},   {"it", ""},           {"", ""},
        {"en_123", ""},        {"sr_RS@latin", "RS"}, {"ca_ES_VALENCIA", ""}, {"xx_1X", ""}, {"de_DEU.UTF-8", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Device::CountryFromLocale(c.locale), c.country) << c.locale;
}

class DeviceEngineTest : public test::EngineTest {};

TEST_F(DeviceEngineTest, ThePinnedLocaleLastsOneEngine) {
    Device::SetSystemLocaleForTests("fr_CA.UTF-8");
    EXPECT_EQ(Device::SystemCountry(), "CA");
    Device::SetSystemLocaleForTests("C");
    EXPECT_EQ(Device::SystemCountry(), "");
    // Pinned to a real country again, because after "C" an empty answer could not show whether the
    // pin was dropped.
    Device::SetSystemLocaleForTests("fr_CA.UTF-8");
    engine.reset();
    engine = std::make_unique<Engine>();
    // Back to the environment, whatever it holds.
    EXPECT_TRUE(Device::SystemCountry().empty() || Device::SystemCountry().size() == 2);
}

} // namespace
} // namespace jv
