#include <gtest/gtest.h>

#include "platform/text/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests capture what they check; keep the console to warnings and errors.
    jv::Log::SetPrintLevel(jv::LogLevel::Warning);
    return RUN_ALL_TESTS();
}
