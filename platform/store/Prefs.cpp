#include "platform/store/Prefs.h"

#include <map>
#include <set>
#include <system_error>
#include <variant>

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

using Value = std::variant<int, float, std::string>;

struct Store {
    bool loaded = false;
    uint64_t generation = 0;  // of the data folder it was loaded from
    fs::path file;
    std::map<std::string, Value, std::less<>> values;
    bool dirty = false;
    bool keepOldFile = false;  // the file on disk was unreadable: set it aside before writing
    std::set<std::string, std::less<>> setSinceLoad;  // keys written since the file was read
};

EngineStatic<Store> s_store;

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

Store& Current() {
    Store& s = s_store.get();
    if (!s.loaded || s.generation != Paths::DataPathGeneration()) Load(s);
    return s;
}

// The value under key when it has type T.
template <class T>
const T* Find(std::string_view key) {
    Store& s = Current();
    auto it = s.values.find(key);
    return it == s.values.end() ? nullptr : std::get_if<T>(&it->second);
}

void Set(std::string_view key, Value v) {
    Store& s = Current();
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
    const int* v = Find<int>(key);
    return v ? *v : defaultValue;
}
float Prefs::GetFloat(std::string_view key, float defaultValue) {
    const float* v = Find<float>(key);
    return v ? *v : defaultValue;
}
std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* v = Find<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) { Set(key, value); }
void Prefs::SetFloat(std::string_view key, float value) { Set(key, value); }
void Prefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

bool Prefs::HasKey(std::string_view key) {
    Store& s = Current();
    return s.values.find(key) != s.values.end();
}

void Prefs::DeleteKey(std::string_view key) {
    Store& s = Current();
    auto it = s.values.find(key);
    if (auto w = s.setSinceLoad.find(key); w != s.setSinceLoad.end()) s.setSinceLoad.erase(w);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

void Prefs::DeleteAll() {
    Store& s = Current();
    s.values.clear();
    s.setSinceLoad.clear();
    s.dirty = true;
}

void Prefs::DeleteAllReadFromFile() {
    Store& s = Current();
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
    Store& s = Current();
    if (!s.dirty) return true;
    if (!Paths::SavingAllowed(s.file)) return false;  // said once, when the folder was claimed
    if (s.keepOldFile) {
        std::string error;
        if (!SetFileAside(s.file, &error)) {
            Warn(error + ". Preferenze non salvate.");
            return false;
        }
        s.keepOldFile = false;
    }
    // Written entry by entry: an ordered JSON object looks every new key up among the earlier ones,
    // which made large stores quadratic. The keys come sorted and unique from the map.
    std::string text = "{";
    for (const auto& [key, value] : s.values) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                const char* tag = std::is_same_v<T, int> ? "i" : std::is_same_v<T, float> ? "f" : "s";
                json_detail::Write(entry[tag], v);
            },
            value);
        if (text.size() > 1) text += ',';
        text += DumpJson(nlohmann::ordered_json(key));
        text += ':';
        text += DumpJson(entry);
    }
    text += '}';
    std::string error;
    if (!WriteFileAtomic(s.file, text, &error)) {
        Warn("Salvataggio preferenze fallito: " + error);
        return false;
    }
    s.dirty = false;
    return true;
}

fs::path Prefs::FilePath() { return Current().file; }

} // namespace jv
