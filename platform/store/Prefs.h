#pragma once
// The key-value preference store: typed int, float and string values under text keys, kept in
// "prefs.json" in the persistent data folder.
//
// - Typed: a key set as int reads as the default through GetFloat or GetString, and so on; HasKey is
//   true whatever the type, and a Set of another type replaces the value.
// - Loaded lazily from the current persistent data folder on first use, and again after the folder
//   changes (set the folder before use: unsaved values of the old folder are dropped).
// - Save() writes the file atomically when something changed; the engine also saves at quit. Unsaved
//   values do not survive a new engine instance, which reloads from disk.
// - A missing file starts empty. An unreadable file (or unreadable entries) logs a warning, keeps what
//   could be read, and is left as it is; the first Save() keeps it as "prefs.json.corrupt" (or the
//   next free ".corrupt.N", the newest ten kept) before writing the new file.
// - A data folder closed to saving (Paths::ClaimDataFolder) makes Save() return false quietly.
// - Floats round-trip exactly (NaN and infinities included). Strings are UTF-8 and may hold anything.
// Main thread only.
#include <filesystem>
#include <string>
#include <string_view>

namespace jv {

class Prefs {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Deletes every key that holds what the file held, keeping the keys set since it was read (in this
    // launch, for the same data folder) with their values.
    static void DeleteAllReadFromFile();

    // Writes the store when it changed. False (with a warning) when the file could not be written;
    // the values stay in memory and the next Save() tries again.
    static bool Save();

    // The store's file in the current persistent data folder.
    static std::filesystem::path FilePath();
};

} // namespace jv
