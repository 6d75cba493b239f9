#pragma once
// A fresh engine per test, with a temporary data folder and exact simulated clocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/scene/Engine.h"

namespace jv::test {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("jorvane-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { engine.reset(); }
    // Steps n frames of 1/fps seconds.
    void Frames(int n, float fps = 72.0f) {
        for (int i = 0; i < n; ++i) engine->Step(1.0f / fps);
    }
    void Seconds(float s, float fps = 72.0f) { engine->RunFor(s, fps); }

    TempDir dataDir;
    std::unique_ptr<Engine> engine;
};

} // namespace jv::test
