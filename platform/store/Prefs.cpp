#include "platform/store/Prefs.h"

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "platform/scene/Allocations.h"
#include "platform/scene/Statics.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Json.h"
#include "platform/store/Paths.h"
#include "platform/text/Log.h"

namespace jv {
namespace fs = std::filesystem;

namespace {

// Large enough for any sane store, small enough that a runaway file cannot exhaust memory.
constexpr size_t kMaxStoreBytes = size_t{16} * 1024 * 1024;

using Value = std::variant<int, float, std::string, std::unique_ptr<Prefs::Record>>;
using Entries = std::vector<std::pair<std::string, Value>>;

struct Store {
    bool loaded = false;
    uint64_t generation = 0;  // of the data folder it was loaded from
    fs::path file;
    std::map<std::string, Value, std::less<>> values;
    bool dirty = false;
    bool keepOldFile = false;  // the file on disk was unreadable: set it aside before writing
    std::set<std::string, std::less<>> setSinceLoad;  // keys written since the file was read
};

// The store and its writer thread. Every entry point takes the lock; the writer holds it only to copy the
// store and to mark the result. Never destroyed, so that records and saves at exit find it alive.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool requested = false;  // a background save is asked for
    bool busy = false;       // the writer is saving
    bool stop = false;
    std::thread writer;
    Store store;
};

Shared& S() {
    static Shared* shared = new Shared;
    return *shared;
}

using Lock = std::unique_lock<std::mutex>;

void WaitIdle(Lock& lock) {
    Shared& sh = S();
    sh.changed.wait(lock, [&] { return !sh.requested && !sh.busy; });
}

// A new engine starts from what is on disk: a save in flight lands first.
const size_t s_reset = StaticResets::Register([] {
    Lock lock(S().mutex);
    WaitIdle(lock);
    S().store = Store{};
});

void Warn(const std::string& what) { Log::Warning("[Prefs] " + what); }

// One entry is {"i": int}, {"f": float} or {"s": string}.
bool ReadEntry(const nlohmann::json& j, Value& out) {
    if (!j.is_object() || j.size() != 1) return false;
    const std::string& tag = j.begin().key();
    const nlohmann::json& v = j.begin().value();
    try {
        if (tag == "i") {
            int i = 0;
            json_detail::Read(v, i);
            out = i;
        } else if (tag == "f") {
            float f = 0.0f;
            json_detail::Read(v, f);
            out = f;
        } else if (tag == "s") {
            std::string s;
            json_detail::Read(v, s);
            out = std::move(s);
        } else {
            return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void Load(Store& s) {
    s = Store{};
    s.loaded = true;
    s.generation = Paths::DataPathGeneration();
    s.file = Paths::PersistentDataPath() / "prefs.json";

    std::error_code ec;
    if (!fs::exists(s.file, ec) && !ec) return;  // first start: quietly empty

    std::string error;
    std::optional<std::string> text = ec ? std::nullopt : ReadFileBytes(s.file, kMaxStoreBytes, &error);
    if (ec) error = ec.message();
    std::optional<nlohmann::json> root;
    if (text) {
        root = ParseJson(*text);
        if (!root || !root->is_object()) error = "contenuto non valido";
    }
    if (!error.empty()) {
        Warn("Preferenze illeggibili (" + s.file.string() + "): " + error +
             ". Si parte da preferenze vuote; il file resta intatto.");
        s.keepOldFile = true;
        return;
    }
    // A hostile file may hold any number of bad entries: the first few are named, the rest counted.
    constexpr size_t kNamedBadEntries = 10;
    size_t bad = 0;
    for (const auto& [key, entry] : root->items()) {
        Value v;
        if (ReadEntry(entry, v)) {
            s.values.emplace(key, std::move(v));
        } else {
            if (++bad <= kNamedBadEntries) Warn("Voce illeggibile ignorata: " + key);
            s.keepOldFile = true;
        }
    }
    if (bad > kNamedBadEntries) Warn("Altre " + std::to_string(bad - kNamedBadEntries) + " voci illeggibili ignorate");
}

void StartWriter(Lock&);

// The store of the current data folder; the caller holds the lock (a reload waits for the writer, which is
// started here, before any frame would pay for it).
Store& Current(Lock& lock) {
    Store& s = S().store;
    if (!s.loaded || s.generation != Paths::DataPathGeneration()) {
        WaitIdle(lock);
        Load(s);
        StartWriter(lock);
    }
    return s;
}

std::string EntryText(const Value& value) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::unique_ptr<Prefs::Record>>) {
                json_detail::Write(entry["s"], v->Encode());
            } else {
                const char* tag = std::is_same_v<T, int> ? "i" : std::is_same_v<T, float> ? "f" : "s";
                json_detail::Write(entry[tag], v);
            }
        },
        value);
    return DumpJson(entry);
}

// Written entry by entry: an ordered JSON object looks every new key up among the earlier ones, which made
// large stores quadratic. The keys come sorted and unique from the map.
template <class Range>
std::string StoreText(const Range& values) {
    std::string text = "{";
    for (const auto& [key, value] : values) {
        if (text.size() > 1) text += ',';
        text += DumpJson(nlohmann::ordered_json(key));
        text += ':';
        text += EntryText(value);
    }
    text += '}';
    return text;
}

// Sets the old file aside when it was unreadable, then writes text; false (logged) on failure.
bool WriteStore(const fs::path& file, bool keepOldFile, const std::string& text) {
    if (keepOldFile) {
        std::string error;
        if (!SetFileAside(file, &error)) {
            Warn(error + ". Preferenze non salvate.");
            return false;
        }
    }
    std::string error;
    if (!WriteFileAtomic(file, text, &error)) {
        Warn("Salvataggio preferenze fallito: " + error);
        return false;
    }
    return true;
}

Value Copy(const Value& value) {
    return std::visit([](const auto& v) -> Value {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::unique_ptr<Prefs::Record>>) return v->Clone();
        else return v;
    }, value);
}

void WriterLoop() {
    alloc_count::threadCounted = false;  // its allocations are no frame's
    Shared& sh = S();
    Lock lock(sh.mutex);
    for (;;) {
        sh.changed.wait(lock, [&] { return sh.requested || sh.stop; });
        if (!sh.requested) return;
        sh.requested = false;
        sh.busy = true;
        Store& s = sh.store;
        // A copy, so that the frame may go on changing the store while the text is made.
        Entries copy;
        copy.reserve(s.values.size());
        for (const auto& [key, value] : s.values) copy.emplace_back(key, Copy(value));
        const fs::path file = s.file;
        const bool keepOldFile = s.keepOldFile;
        s.dirty = false;
        lock.unlock();
        const bool ok = WriteStore(file, keepOldFile, StoreText(copy));
        lock.lock();
        // A reload waits for this write, so the store is still the one copied.
        if (ok) s.keepOldFile = false;
        else s.dirty = true;
        sh.busy = false;
        sh.changed.notify_all();
    }
}

void StopWriter() {
    Shared& sh = S();
    {
        Lock lock(sh.mutex);
        WaitIdle(lock);
        sh.stop = true;
    }
    sh.changed.notify_all();
    if (sh.writer.joinable()) sh.writer.join();
}

void StartWriter(Lock&) {
    Shared& sh = S();
    if (sh.writer.joinable()) return;
    sh.writer = std::thread(WriterLoop);
    std::atexit(StopWriter);
}

// The value under key when it has type T.
template <class T>
const T* Find(Lock& lock, std::string_view key) {
    Store& s = Current(lock);
    auto it = s.values.find(key);
    return it == s.values.end() ? nullptr : std::get_if<T>(&it->second);
}

void Set(std::string_view key, Value v) {
    Lock lock(S().mutex);
    Store& s = Current(lock);
    auto it = s.values.find(key);
    if (it == s.values.end()) {
        s.values.emplace(std::string(key), std::move(v));
    } else {
        it->second = std::move(v);
    }
    if (s.setSinceLoad.find(key) == s.setSinceLoad.end()) s.setSinceLoad.emplace(key);
    s.dirty = true;
}

} // namespace

int Prefs::GetInt(std::string_view key, int defaultValue) {
    Lock lock(S().mutex);
    const int* v = Find<int>(lock, key);
    return v ? *v : defaultValue;
}
float Prefs::GetFloat(std::string_view key, float defaultValue) {
    Lock lock(S().mutex);
    const float* v = Find<float>(lock, key);
    return v ? *v : defaultValue;
}
std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    Lock lock(S().mutex);
    if (const auto* record = Find<std::unique_ptr<Record>>(lock, key)) return (*record)->Encode();
    const std::string* v = Find<std::string>(lock, key);
    return v ? *v : std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) { Set(key, value); }
void Prefs::SetFloat(std::string_view key, float value) { Set(key, value); }
void Prefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void Prefs::SetRecordOf(std::string_view key, const std::type_info& type, MakeRecord make, CopyInto copy,
                        const void* value) {
    Lock lock(S().mutex);
    Store& s = Current(lock);
    auto it = s.values.find(key);
    if (it == s.values.end()) it = s.values.emplace(std::string(key), Value{}).first;
    auto* record = std::get_if<std::unique_ptr<Record>>(&it->second);
    if (!record || !*record || (*record)->Type() != type) {
        it->second = make();
        record = std::get_if<std::unique_ptr<Record>>(&it->second);
    }
    copy(**record, value);
    if (s.setSinceLoad.find(key) == s.setSinceLoad.end()) s.setSinceLoad.emplace(key);
    s.dirty = true;
}

bool Prefs::HasKey(std::string_view key) {
    Lock lock(S().mutex);
    Store& s = Current(lock);
    return s.values.find(key) != s.values.end();
}

void Prefs::DeleteKey(std::string_view key) {
    Lock lock(S().mutex);
    Store& s = Current(lock);
    auto it = s.values.find(key);
    if (auto w = s.setSinceLoad.find(key); w != s.setSinceLoad.end()) s.setSinceLoad.erase(w);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

void Prefs::DeleteAll() {
    Lock lock(S().mutex);
    Store& s = Current(lock);
    s.values.clear();
    s.setSinceLoad.clear();
    s.dirty = true;
}

void Prefs::DeleteAllReadFromFile() {
    Lock lock(S().mutex);
    Store& s = Current(lock);
    for (auto it = s.values.begin(); it != s.values.end();) {
        if (s.setSinceLoad.find(it->first) == s.setSinceLoad.end()) {
            it = s.values.erase(it);
            s.dirty = true;
        } else {
            ++it;
        }
    }
}

bool Prefs::Save() {
    Lock lock(S().mutex);
    WaitIdle(lock);
    Store& s = Current(lock);
    if (!s.dirty) return true;
    if (!Paths::SavingAllowed(s.file)) return false;  // said once, when the folder was claimed
    if (!WriteStore(s.file, s.keepOldFile, StoreText(s.values))) return false;
    s.keepOldFile = false;
    s.dirty = false;
    return true;
}

void Prefs::SaveSoon() {
    Shared& sh = S();
    Lock lock(sh.mutex);
    Store& s = Current(lock);
    if (!s.dirty || !Paths::SavingAllowed(s.file)) return;
    StartWriter(lock);
    sh.requested = true;
    lock.unlock();
    sh.changed.notify_all();
}

void Prefs::WaitForSaves() {
    Lock lock(S().mutex);
    WaitIdle(lock);
}

fs::path Prefs::FilePath() {
    Lock lock(S().mutex);
    return Current(lock).file;
}

} // namespace jv
