#include <gtest/gtest.h>

#include "menus/RunScreens.h"
#include "platform/text/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests capture what they check; keep the console to warnings and errors.
    jv::Log::SetPrintLevel(jv::LogLevel::Warning);
    // Scenes in tests run without the front end (guide and run menu); the menus' own tests switch it on.
    jv::RunScreens::AutoBoot = false;
    return RUN_ALL_TESTS();
}
