#include "platform/store/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "platform/store/Prefs.h"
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
    int lockFd = -1;                           // holds the claimed folder's lock while open
    std::optional<fs::path> closedFolder;      // the claimed folder, when saving into it is off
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

bool IsResources(const fs::path& candidate) {
    std::error_code ec;
    return fs::is_regular_file(candidate / ".jorvane-resources", ec);
}

fs::path DefaultResourcesFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path start = ec ? fs::current_path(ec) : exe.parent_path();
    // Beside the executable or above it (a build inside the source tree), or where an install puts it
    // (<prefix>/bin/jorvane reads <prefix>/share/jorvane/resources).
    for (fs::path dir = start;; dir = dir.parent_path()) {
        for (const fs::path& candidate : {dir / "resources", dir / "share" / "jorvane" / "resources"})
            if (IsResources(candidate)) return candidate;
        if (dir == dir.parent_path() || dir.empty()) break;
    }
#ifdef JV_SOURCE_RESOURCES
    // A build outside the source tree reads the sources' own.
    if (IsResources(JV_SOURCE_RESOURCES)) return JV_SOURCE_RESOURCES;
#endif
    fs::path fallback = start / "resources";
    Log::Warning("[Store] Cartella resources non trovata; uso " + fallback.string());
    return fallback;
}

fs::path CurrentDataFolder(PathState& s) {
    if (s.dataOverride) return *s.dataOverride;
    if (!s.dataDefault) s.dataDefault = DefaultDataFolder();
    return *s.dataDefault;
}

// A new folder is claimed afresh.
void ReleaseClaim(PathState& s) {
    if (s.lockFd >= 0) ::close(s.lockFd);
    s.lockFd = -1;
    s.closedFolder.reset();
}

bool Inside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec).lexically_normal();
    const fs::path f = fs::absolute(folder, ec).lexically_normal();
    auto [fi, pi] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return fi == f.end() || (std::next(fi) == f.end() && fi->empty());  // a trailing '/' is an empty part
}

} // namespace

fs::path Paths::PersistentDataPath() {
    PathState& s = State();
    const fs::path path = CurrentDataFolder(s);
    if (s.createdData != path) {
        s.createdData = path;
        std::error_code ec;
        fs::create_directories(path, ec);
        if (ec) Log::Warning("[Store] Impossibile creare la cartella dati " + path.string() + ": " + ec.message());
    }
    return path;
}

bool Paths::ClaimDataFolder() {
    Prefs::WaitForSaves();  // a background save finishes in the folder it was made for
    PathState& s = State();
    ReleaseClaim(s);
    const fs::path folder = CurrentDataFolder(s);
    s.createdData = folder;  // made here, with the one warning below on failure
    std::string reason;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        reason = ec.message();
    } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = std::strerror(errno);
    } else {
        s.lockFd = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (s.lockFd < 0) {
            reason = std::strerror(errno);
        } else if (::flock(s.lockFd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            s.closedFolder = folder;
            Log::Warning("[Store] La cartella dati " + folder.string() +
                         " è in uso da un altro gioco aperto: questa sessione non salverà nulla.");
            return false;
        }
    }
    if (reason.empty()) return true;
    s.closedFolder = folder;
    Log::Warning("[Store] Impossibile scrivere nella cartella dati " + folder.string() + " (" + reason +
                 "): questa sessione non salverà nulla.");
    return false;
}

bool Paths::SavingAllowed(const fs::path& path) {
    const PathState& s = State();
    return !s.closedFolder || !Inside(path, *s.closedFolder);
}

void Paths::SetPersistentDataPath(const fs::path& path) {
    Prefs::WaitForSaves();  // a background save finishes in the folder it was made for
    PathState& s = State();
    ReleaseClaim(s);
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
    Prefs::WaitForSaves();  // a background save finishes in the folder it was made for
    PathState& s = State();
    ReleaseClaim(s);
    s.dataOverride.reset();
    s.resourcesOverride.reset();
    s.dataDefault.reset();  // looked up again, from the environment of now
    s.resourcesDefault.reset();
    s.createdData.clear();
    ++s.generation;
}

uint64_t Paths::DataPathGeneration() { return State().generation; }

} // namespace jv
