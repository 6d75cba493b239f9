#pragma once
// Where the game's files live. The persistent data folder holds everything the game writes (preferences,
// the profile, ghosts, reports, caches); the resources folder holds the read-only texts, clips and
// sprites shipped with the game, with the streaming assets inside it.
//
// Overrides are host settings (the command line's data folder, a test's temporary folder), so they
// survive engine resets; tests undo them with ResetOverrides().
#include <cstdint>
#include <filesystem>

namespace jv {

class Paths {
public:
    // $XDG_DATA_HOME/jorvane, else $HOME/.local/share/jorvane, unless overridden. Created on first use.
    static std::filesystem::path PersistentDataPath();
    static void SetPersistentDataPath(const std::filesystem::path& path);

    // The nearest folder named "resources" holding the marker file ".jorvane-resources", looking in the
    // executable's folder and then upwards (an installed game keeps it beside the executable, a build
    // finds the source tree's). Read-only.
    static std::filesystem::path ResourcesPath();
    static void SetResourcesPath(const std::filesystem::path& path);

    // ResourcesPath()/StreamingAssets.
    static std::filesystem::path StreamingAssetsPath();

    // Drops both overrides; the defaults are looked up again on next use.
    static void ResetOverrides();

    // Takes the persistent data folder for this process: creates it, checks that it can be written and
    // takes an advisory lock on it (a ".lock" file inside). When the folder cannot be written, or another
    // running game holds it, one warning says so and saving stays off until the folder changes: the
    // game runs on what it read, and writes into the folder are refused rather than losing another
    // instance's data. The hosts call this once at start.
    static bool ClaimDataFolder();
    // False when path lies in a data folder the claim closed to saving.
    static bool SavingAllowed(const std::filesystem::path& path);

    // Changes whenever the persistent data folder may have changed, so caches of files in it can tell.
    static uint64_t DataPathGeneration();
};

} // namespace jv
