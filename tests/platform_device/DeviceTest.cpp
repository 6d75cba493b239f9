/*
 * Checks the device facts read from a headless Linux machine and the order of the scene build
 * list. Values overridden through Device outlive neither the engine nor the test, and scenes keep
 * the index of their first registration.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/device/Device.h"
#include "platform/scene/Engine.h"

namespace jv {
namespace {

TEST(DeviceTest, ReadsTheMachineAndForgetsTestSwitchesWithEachEngine) {
    auto engine = std::make_unique<Engine>();
    EXPECT_FALSE(Device::IsAndroid());
    EXPECT_FALSE(Device::DeviceModel().empty());
    // rfind() with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(Device::OperatingSystem().rfind("Linux ", 0), 0u);
    EXPECT_EQ(Device::GraphicsDeviceName(), "Headless");
    EXPECT_GE(Device::ProcessorCount(), 1);
    EXPECT_GT(Device::SystemMemoryMB(), 0);
    EXPECT_GT(Device::MemoryInUseBytes(), 1024 * 1024);
    EXPECT_EQ(Device::GcCollectionCount(), 0);

    Device::SetAndroidForTests(true);
    Device::SetDeviceModelForTests("Quest 3");
    Device::SetGraphicsDeviceName("Adreno 740");
    EXPECT_TRUE(Device::IsAndroid());
    EXPECT_EQ(Device::DeviceModel(), "Quest 3");
    EXPECT_EQ(Device::GraphicsDeviceName(), "Adreno 740");

    // The old engine must be gone before the next is built. Assigning directly would construct the
    // new one first and then let the old one's teardown run after it.
    engine.reset();
    engine = std::make_unique<Engine>();
    EXPECT_FALSE(Device::IsAndroid());
    EXPECT_NE(Device::DeviceModel(), "Quest 3");
    EXPECT_EQ(Device::GraphicsDeviceName(), "Headless");
}

TEST(DeviceTest, TheBuildListKeepsRegistrationOrder) {
    auto engine = std::make_unique<Engine>();
    // Indices are taken relative to this count, so scenes registered earlier do not disturb the
    // test.
    const int before = SceneManager::sceneCountInBuildSettings();
    SceneManager::Register("ListFirst", [] {});
    SceneManager::Register("ListSecond", [] {});
    SceneManager::Register("ListFirst", [] { GameObject::Create("Again"); }); // replaced, same place
    ASSERT_EQ(SceneManager::sceneCountInBuildSettings(), before + 2);
    SceneManager::LoadScene(before);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "ListFirst");
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), before);
    // The object exists only if the second body registered under "ListFirst" ran in place of the
    // first.
    EXPECT_NE(GameObject::Find("Again"), nullptr);
    SceneManager::LoadScene(before + 1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "ListSecond");
    SceneManager::LoadScene(-1); // warned, nothing else
    EXPECT_EQ(SceneManager::ActiveSceneName(), "ListSecond");
}

} // namespace
} // namespace jv
