#pragma once
// A fresh engine with an empty persistent data folder of its own, removed afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/scene/Statics.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"

namespace jv {

class TempDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("jv_store_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(folder_);
        Paths::SetPersistentDataPath(folder_);
        StaticResets::RunAll();
    }
    void TearDown() override {
        Paths::ResetOverrides();
        StaticResets::RunAll();
        std::filesystem::remove_all(folder_);
    }
    // Starts a new engine instance on the same folder.
    static void NewEngine() { StaticResets::RunAll(); }

    std::string Read(const std::filesystem::path& p) const { return ReadFileBytes(p).value_or("<missing>"); }

    std::filesystem::path folder_;
};

} // namespace jv
