#include "platform/store/Paths.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/text/Log.h"

namespace jv {
namespace fs = std::filesystem;

namespace {

// Host settings, deliberately not engine statics.
struct PathState {
    std::optional<fs::path> dataOverride;
    std::optional<fs::path> resourcesOverride;
    std::optional<fs::path> dataDefault;       // resolved once
    std::optional<fs::path> resourcesDefault;  // resolved once
    fs::path createdData;                      // the data folder already made (or tried)
    uint64_t generation = 1;
};
PathState& State() {
    static PathState s;
    return s;
}

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path();
}

fs::path DefaultDataFolder() {
    // Relative values of XDG_DATA_HOME are invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "jorvane";
    return HomeFolder() / ".local" / "share" / "jorvane";
}

fs::path DefaultResourcesFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path start = ec ? fs::current_path(ec) : exe.parent_path();
    for (fs::path dir = start;; dir = dir.parent_path()) {
        fs::path candidate = dir / "resources";
        if (fs::is_regular_file(candidate / ".jorvane-resources", ec)) return candidate;
        if (dir == dir.parent_path() || dir.empty()) break;
    }
    fs::path fallback = start / "resources";
    Log::Warning("[Store] Cartella resources non trovata; uso " + fallback.string());
    return fallback;
}

} // namespace

fs::path Paths::PersistentDataPath() {
    PathState& s = State();
    fs::path path;
    if (s.dataOverride) {
        path = *s.dataOverride;
    } else {
        if (!s.dataDefault) s.dataDefault = DefaultDataFolder();
        path = *s.dataDefault;
    }
    if (s.createdData != path) {
        s.createdData = path;
        std::error_code ec;
        fs::create_directories(path, ec);
        if (ec) Log::Warning("[Store] Impossibile creare la cartella dati " + path.string() + ": " + ec.message());
    }
    return path;
}

void Paths::SetPersistentDataPath(const fs::path& path) {
    PathState& s = State();
    s.dataOverride = path;
    s.createdData.clear();  // a test may have removed and now reuses the folder
    ++s.generation;
}

fs::path Paths::ResourcesPath() {
    PathState& s = State();
    if (s.resourcesOverride) return *s.resourcesOverride;
    if (!s.resourcesDefault) s.resourcesDefault = DefaultResourcesFolder();
    return *s.resourcesDefault;
}

void Paths::SetResourcesPath(const fs::path& path) { State().resourcesOverride = path; }

fs::path Paths::StreamingAssetsPath() { return ResourcesPath() / "StreamingAssets"; }

void Paths::ResetOverrides() {
    PathState& s = State();
    s.dataOverride.reset();
    s.resourcesOverride.reset();
    s.dataDefault.reset();  // looked up again, from the environment of now
    s.resourcesDefault.reset();
    s.createdData.clear();
    ++s.generation;
}

uint64_t Paths::DataPathGeneration() { return State().generation; }

} // namespace jv
