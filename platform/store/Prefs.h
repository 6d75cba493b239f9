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
// - A record (SetRecord) is kept as a copy and read as its JSON text; SaveSoon() leaves the encoding and the
//   write to the store's own thread, so that a frame which saves neither encodes nor touches the disk.
// Main thread only (the writer thread is the store's own).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/store/Json.h"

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

    // The value of key becomes a copy of a JSON record (see Json.h), read back by GetString as its text.
    // Copied into the same buffers each time, so once they have grown to the record's size it allocates
    // nothing.
    template <class T>
    static void SetRecord(std::string_view key, const T& value);

    // Save() on the store's writer thread: the frame goes on while the text is made and the file written
    // atomically. A failure is logged and the next save tries again. Save(), a change of data folder and a
    // new engine wait for a write in flight, and so does the end of the program, so nothing is lost on quit.
    static void SaveSoon();
    // Returns once no background save is pending or running.
    static void WaitForSaves();

    // One record's copy, behind SetRecord.
    class Record {
    public:
        virtual ~Record() = default;
        virtual const std::type_info& Type() const = 0;
        virtual std::unique_ptr<Record> Clone() const = 0;
        virtual std::string Encode() const = 0;
    };

    // The store's file in the current persistent data folder.
    static std::filesystem::path FilePath();

private:
    template <class T>
    class RecordOf final : public Record {
    public:
        T value;
        const std::type_info& Type() const override { return typeid(T); }
        std::unique_ptr<Record> Clone() const override { return std::make_unique<RecordOf>(*this); }
        std::string Encode() const override { return ToJson(value); }
    };
    using MakeRecord = std::unique_ptr<Record> (*)();
    using CopyInto = void (*)(Record&, const void*);
    static void SetRecordOf(std::string_view key, const std::type_info& type, MakeRecord make, CopyInto copy,
                            const void* value);
};

template <class T>
void Prefs::SetRecord(std::string_view key, const T& value) {
    SetRecordOf(
        key, typeid(T), [] () -> std::unique_ptr<Record> { return std::make_unique<RecordOf<T>>(); },
        [](Record& r, const void* v) { static_cast<RecordOf<T>&>(r).value = *static_cast<const T*>(v); }, &value);
}

} // namespace jv
