#pragma once
// Device and app information the game asks of the platform: the system language and country, the kind
// of device, its hardware and the app's and engine's versions.
#include <cstdint>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

namespace jv {

class Device {
public:
    // The system language as an English name ("Italian", "German", "Dutch", ...), "Unknown" when the
    // locale names none. Read as GNU programs read it: the first entry of LANGUAGE, unless the locale
    // (LC_ALL, LC_MESSAGES, then LANG: the first one set and not empty) is unset, "C" or "POSIX".
    static std::string SystemLanguage();

    // The locale numbers are written in: LC_ALL, LC_NUMERIC, then LANG (the first one set and not
    // empty); "C" when none is.
    static std::string SystemNumberLocale();

    // Pins the system language for tests; an empty name goes back to the environment.
    // Cleared when a new engine instance starts.
    static void SetSystemLanguageForTests(std::string_view name);

    // The language name of a POSIX locale such as "de_DE.UTF-8" or "pt_BR"; "Unknown" for "C",
    // "POSIX", an empty text or a code not in our list.
    static std::string LanguageFromLocale(std::string_view locale);

    // The locale's territory in upper case ("IT" for "it_IT.UTF-8"), "" when the locale names none
    // ("C", "POSIX", "it", a territory that is not two letters). Same variables as SystemLanguage.
    static std::string SystemCountry();
    static std::string CountryFromLocale(std::string_view locale);
    // Pins the locale the country is read from for tests ("" reads the environment again; "C" names no
    // country). Cleared when a new engine instance starts.
    static void SetSystemLocaleForTests(std::string_view locale);

    // Whether the game runs on the headset's Android system: never on this build; tests switch it.
    static bool IsAndroid();
    static void SetAndroidForTests(bool on);

    // Folders where the user keeps music: on the headset "/sdcard/Music" and "/storage/emulated/0/Music";
    // here the XDG music folder ($XDG_MUSIC_DIR, else $HOME/Music). Paths may not exist.
    static std::vector<std::string> MusicFolders();

    // Runtime permissions (the headset's stand-in; the desktop holds every permission). A request asks
    // the user and does not wait for the answer. Tests set what is held and what the OS level reads.
    static bool HasPermission(std::string_view permission);
    static void RequestPermission(std::string_view permission);
    // The OS API level; nullopt when it cannot be read (never on the desktop).
    static std::optional<int> ApiLevel();
    static void SetPermissionsHeldForTests(bool held);
    static void SetApiLevelForTests(std::optional<int> level);
    static const std::vector<std::string>& RequestedPermissions();

    // The device's model: the DMI product name, else the host name, else "Unknown". Outside text.
    static std::string DeviceModel();
    static void SetDeviceModelForTests(std::string_view model); // empty: read the system again
    // "Linux 6.1.0-18-amd64" (kernel name and release).
    static std::string OperatingSystem();
    // The graphics device's name, as the renderer reports it ("Headless" until a renderer says).
    static std::string GraphicsDeviceName();
    static void SetGraphicsDeviceName(std::string_view name);
    static int ProcessorCount();
    // Physical memory in MB.
    static int SystemMemoryMB();
    static std::string AppVersion();
    static std::string EngineName();
    static std::string EngineVersion();
    // The rendering quality level's name.
    static std::string QualityLevelName();

    // A runtime without garbage collection: the youngest generation has never been collected.
    static int GcCollectionCount() { return 0; }
    // Memory in use by the process: its resident set, in bytes (0 when unreadable).
    static int64_t MemoryInUseBytes();
};

} // namespace jv
