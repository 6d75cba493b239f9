/*
 * Loads, clamps and stores the profile the process shares, and works out heart rates, metabolism
 * and calories from its fields. Loading tries the JSON file first: ReadProfileFile sorts it into
 * missing, unreadable or record, LoadFromFile makes a profile of a usable record, and
 * LoadFromPrefs serves otherwise. Current keeps the result in s_current. Save and ResetProfile
 * change storage first, then s_current, then raise OnProfileChanged, so a listener that calls
 * Current sees the new values.
 */
#include "core/UserProfile.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "platform/scene/Statics.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Json.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"

namespace jv {

// The field names are also the JSON keys. ReadProfileFile lists the same five by hand to find
// missing ones, so a new field has to be added there too.
JV_JSON_RECORD(UserProfile::ProfileSaveData, runnerName, heightCm, weightKg, age, fitness)

namespace {

// Empty until Current, Save or ResetProfile first fills it.
EngineStatic<std::optional<UserProfile>> s_current;

// A profile file is a few dozen bytes; anything huge is not ours.
constexpr size_t kMaxFileBytes = 64 * 1024;

int ClampHeight(int v) { return std::clamp(v, 120, 220); }
// std::clamp lets a NaN through, so both loaders screen out non-finite weights before they call
// this.
float ClampWeight(float v) { return std::clamp(v, 35.0f, 160.0f); }
int ClampAge(int v) { return std::clamp(v, 12, 90); }
// The bounds are the first and last enumerators, so a stored 9 becomes Agonista and the cast
// yields a named level.
FitnessLevel ClampFitness(int v) { return static_cast<FitnessLevel>(std::clamp(v, 0, 4)); }

bool IsBlank(std::string_view s) {
    return s.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

// A value outside the enum prints as its number; the field can hold one, since clamping happens on
// loading.
std::string FitnessName(FitnessLevel f) {
    static constexpr const char* kNames[] = {"Sedentario", "AttivitaLeggera", "AttivitaFrequente", "Sportivo",
                                             "Agonista"};
    const int i = static_cast<int>(f);
    return i >= 0 && i <= 4 ? kNames[i] : std::to_string(i);
}

// The error_code overload does not throw; a path that cannot be examined counts as absent.
bool FileExists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec) && !ec;
}

void ReadWarning(std::string_view message) {
    Log::Warning(std::string("[UserProfile] Errore lettura user_profile.json: ") + std::string(message));
}

// The file as read: absent, unreadable (kept aside before the next save overwrites it), or a record.
struct FileRead {
    enum class Kind { Missing, Unreadable, Record } kind = Kind::Missing;
    UserProfile::ProfileSaveData data;
    std::string missingKeys;  // keys the file lacks or holds as non-finite numbers
};

// Save passes warn = false: it needs just the kind, to decide what to do with the old file.
FileRead ReadProfileFile(const std::filesystem::path& path, bool warn = true) {
    FileRead r;
    // Hides the namespace function of the same name, hence the ::jv:: inside; all the warnings
    // below pass through this switch.
    auto ReadWarning = [warn](std::string_view message) {
        if (warn) ::jv::ReadWarning(message);
    };
    if (!FileExists(path)) return r;
    // Set before the read, so each early return below reports Unreadable; Record is set at the
    // very end. Save relies on this to keep a damaged file from being overwritten.
    r.kind = FileRead::Kind::Unreadable;
    std::string error;
    const std::optional<std::string> text = ReadFileBytes(path, kMaxFileBytes, &error);
    if (!text) {
        ReadWarning(error);
        return r;
    }
    if (IsBlank(*text)) {
        ReadWarning("file vuoto");
        return r;
    }
    std::optional<nlohmann::json> json = ParseJson(*text);
    if (!json || !json->is_object()) {
        ReadWarning(json ? "il testo non è un oggetto JSON" : "JSON non valido");
        return r;
    }
    // "NaN" and the infinities read as numbers but mean nothing here: they count as missing.
    for (const char* key : {"heightCm", "weightKg", "age"}) {
        auto it = json->find(key);
        if (it == json->end()) continue;
        const bool nonFinite = it->is_string() ? json_detail::NonFiniteValue(it->get<std::string>()).has_value()
                                               : it->is_number_float() && !std::isfinite(it->get<double>());
        // Has to happen before Read: the field then keeps its default and the key is listed in
        // missingKeys below.
        if (nonFinite) json->erase(it);
    }
    try {
        json_detail::Read(*json, r.data);
    } catch (const std::exception&) {
        ReadWarning("valori di tipo errato");
        // Read may have filled some fields before it threw, so the partial record is dropped.
        r.data = {};
        return r;
    }
    for (const char* key : {"runnerName", "heightCm", "weightKg", "age", "fitness"})
        if (!json->contains(key)) r.missingKeys += r.missingKeys.empty() ? key : std::string(", ") + key;
    r.kind = FileRead::Kind::Record;
    return r;
}

// The file's profile, or nothing when the preferences must serve (no file, a bad one, a blank name).
std::optional<UserProfile> LoadFromFile(const std::filesystem::path& path) {
    const FileRead r = ReadProfileFile(path);
    if (r.kind != FileRead::Kind::Record) return std::nullopt;
    const UserProfile::ProfileSaveData& d = r.data;
    // Keys the file lacks keep their defaults (a lacking name sends us to the preferences).
    if (!r.missingKeys.empty())
        Log::Warning("[UserProfile] user_profile.json senza le chiavi: " + r.missingKeys + " (uso i valori predefiniti)");
    // A blank name gives up the whole record, not just the name: a file holding only heightCm 180
    // yields the height from the preferences, not 180.
    if (IsBlank(d.runnerName)) return std::nullopt;

    UserProfile p;
    p.runnerName = d.runnerName; // a stored "Runner" stays "Runner"
    p.heightCm = ClampHeight(d.heightCm);
    p.weightKg = ClampWeight(d.weightKg);
    p.age = ClampAge(d.age);
    p.fitness = ClampFitness(d.fitness);
    Log::Info(Format(Culture::Invariant(), "[UserProfile] Profilo caricato da file ({0}): {1}, {2:0.0} kg, {3} cm",
                     path.string(), p.runnerName, p.weightKg, p.heightCm));
    return p;
}

UserProfile LoadFromPrefs() {
    UserProfile p;
    std::string name = Prefs::GetString(UserProfile::kKeyName, UserProfile::kDefaultName);
    // Unlike the file, where a stored "Runner" is kept, the preferences turn it into the default
    // name.
    if (IsBlank(name) || name == "Runner") name = UserProfile::kDefaultName;
    p.runnerName = std::move(name);
    p.heightCm = ClampHeight(Prefs::GetInt(UserProfile::kKeyHeight, 175));
    float weight = Prefs::GetFloat(UserProfile::kKeyWeight, 75.0f);
    if (!std::isfinite(weight)) {
        Log::Warning(std::string("[UserProfile] Preferenza senza valore valido: ") + UserProfile::kKeyWeight +
                     " (uso il valore predefinito)");
        weight = 75.0f;
    }
    p.weightKg = ClampWeight(weight);
    p.age = ClampAge(Prefs::GetInt(UserProfile::kKeyAge, 30));
    p.fitness = ClampFitness(Prefs::GetInt(UserProfile::kKeyFitness, 2));
    return p;
}

} // namespace

// Edits made through the returned reference are visible to other callers at once, but are stored
// and announced only by Save.
UserProfile& UserProfile::Current() {
    if (!s_current.get()) s_current = Load();
    return *s_current.get();
}

UserProfile UserProfile::Load() {
    if (std::optional<UserProfile> p = LoadFromFile(ProfileFilePath())) return *p;
    return LoadFromPrefs();
}

void UserProfile::Save() {
    if (IsBlank(runnerName) || runnerName == "Runner") runnerName = kDefaultName;

    // The preferences get the clamped values; the fields and the file keep what was set, and every
    // load clamps again.
    Prefs::SetString(kKeyName, runnerName);
    Prefs::SetInt(kKeyHeight, ClampHeight(heightCm));
    Prefs::SetFloat(kKeyWeight, ClampWeight(weightKg));
    Prefs::SetInt(kKeyAge, ClampAge(age));
    Prefs::SetInt(kKeyFitness, static_cast<int>(fitness));
    Prefs::Save();

    const ProfileSaveData d{runnerName, heightCm, weightKg, age, static_cast<int>(fitness)};
    const std::filesystem::path path = ProfileFilePath();
    std::string error;
    std::error_code ec;
    // The first case that applies ends the chain. The second condition also acts: for an
    // unreadable file that is not a folder it calls SetFileAside, and if that succeeds the
    // condition is false and control goes on to the write. A file cut off after "{" is thus moved
    // aside and a new one written.
    if (!Paths::SavingAllowed(path)) {
        // Said once, when the data folder was claimed.
    } else if (ReadProfileFile(path, false).kind == FileRead::Kind::Unreadable &&
               !std::filesystem::is_directory(path, ec) && !SetFileAside(path, &error)) {
        // A file we cannot read may still be the runner's only copy: it is not overwritten. (A folder
        // in its place is left alone, and the write fails.)
        Log::Warning("[UserProfile] Errore salvataggio user_profile.json: " + error);
    } else if (WriteFileAtomic(path, ToJson(d), &error))
        Log::Info(Format(Culture::Invariant(), "[UserProfile] Profilo salvato su file fisso ({0}): {1}, {2:0.0} kg, {3} cm",
                         path.string(), runnerName, weightKg, heightCm));
    else
        Log::Warning("[UserProfile] Errore salvataggio user_profile.json: " + error);

    // Reached whatever became of the file, so a failed write still leaves the new profile in force
    // for this session.
    s_current = *this;
    OnProfileChanged.Invoke(*s_current.get());
    Log::Info(Format(Culture::Invariant(), "[UserProfile] Profilo salvato: {0}, {1:0.0} kg, {2} cm, {3} anni, {4}",
                     runnerName, weightKg, heightCm, age, FitnessName(fitness)));
}

bool UserProfile::ResetProfile(bool writeBuildToken, std::string* error) {
    const bool deleted = DeleteProfileKeys(error);
    if (writeBuildToken) WriteBuildResetToken("PROFILE_");
    // DeleteProfileKeys does not flush the preferences, so this is needed when no token is
    // written.
    Prefs::Save();
    // A default profile, not an empty s_current: Current would reload an empty one, and so bring
    // back a file that could not be deleted.
    s_current = UserProfile{};
    OnProfileChanged.Invoke(*s_current.get());
    return deleted;
}

bool UserProfile::DeleteProfileKeys(std::string* error) {
    for (const char* key : {kKeyName, kKeyHeight, kKeyWeight, kKeyAge, kKeyFitness}) Prefs::DeleteKey(key);
    const std::filesystem::path path = ProfileFilePath();
    std::error_code ec, gone;
    std::filesystem::remove(path, ec);
    // Judged by what is left: a folder that is not there holds no profile either.
    if (!std::filesystem::exists(path, gone)) return true;
    if (error) *error = path.string() + ": " + (ec ? ec.message() : std::string("still there"));
    return false;
}

void UserProfile::WriteBuildResetToken(std::string_view prefix) {
    Prefs::SetString(kKeyResetToken, std::string(prefix) + Format(Culture::Invariant(), "{0:yyyyMMddHHmmssfff}", Clock::UtcNow()));
    Prefs::Save();
}

std::filesystem::path UserProfile::ProfileFilePath() { return Paths::PersistentDataPath() / kFileName; }

bool UserProfile::IsDefaultName(std::string_view name) {
    // "Atleta" repeats kDefaultName; the two must change together.
    return IsBlank(name) || name == "Atleta" || name == "Runner";
}

bool UserProfile::HasCustomProfile() {
    const UserProfile& p = Current();
    // With neither the name preference nor the file there is nothing stored, so unsaved edits to
    // the shared profile do not count.
    if (!Prefs::HasKey(kKeyName) && !FileExists(ProfileFilePath())) return false;
    // The numbers repeat the defaults in the header. The weight has a tolerance: 75.05 kg still
    // counts as the default, 75.2 does not.
    return !IsDefaultName(p.runnerName) || p.heightCm != 175 || std::fabs(p.weightKg - 75.0f) > 0.1f || p.age != 30;
}

float UserProfile::RestingHeartRate() const {
    switch (fitness) {
    case FitnessLevel::Sedentario: return 78.0f;
    case FitnessLevel::AttivitaLeggera: return 72.0f;
    case FitnessLevel::AttivitaFrequente: return 66.0f;
    case FitnessLevel::Sportivo: return 58.0f;
    case FitnessLevel::Agonista: return 50.0f;
    }
    // Reached when fitness holds a value outside the enum.
    return 68.0f;
}

float UserProfile::MaxHeartRate() const {
    // Tanaka: 208 - 0.7 x age.
    return std::clamp(208.0f - 0.7f * static_cast<float>(age), 140.0f, 215.0f);
}

float UserProfile::BasalMetabolicRate() const {
    // Mifflin-St Jeor, male form.
    return 10.0f * weightKg + 6.25f * static_cast<float>(heightCm) - 5.0f * static_cast<float>(age) + 5.0f;
}

namespace {
// Process-wide wiring, set once at start-up like the other link hooks.
UserProfile::TextLookup& FitnessTexts() {
    // Handed out by reference so that SetTextLookup can assign through it.
    static UserProfile::TextLookup lookup = nullptr;
    return lookup;
}
} // namespace

void UserProfile::SetTextLookup(TextLookup lookup) { FitnessTexts() = lookup; }

std::string UserProfile::GetFitnessLabel() const {
    const int i = static_cast<int>(fitness);
    // An out-of-range level has no text key, so its number is returned without asking the lookup.
    if (i < 0 || i > 4) return std::to_string(i);
    const std::string key = "prof_fit_" + std::to_string(i);
    return FitnessTexts() ? FitnessTexts()(key) : key;
}

float UserProfile::ComputeCaloriesPerSecond(float speedKmh, float cadenceSpm, float currentHr, float& currentMet) const {
    // Both must be low to count as standing: running in place has cadence without speed.
    if (speedKmh < 0.3f && cadenceSpm < 35.0f) {
        currentMet = 1.25f;
        // 4.375 is 1.25 MET x 3.5, and 12000 is 200 x 60, as in the last line of this method but
        // without the level and size factors. At 75 kg this gives about 0.027 kcal per second.
        return weightKg * 4.375f / 12000.0f;
    }
    const float rest = RestingHeartRate();
    const float max = MaxHeartRate();
    // Is 1 at 150 steps per minute, about 0.31 at 75, and stops growing at 210. The lower bound
    // also keeps a negative base out of pow, which would give NaN.
    const float cadenceEffort = std::pow(std::clamp(cadenceSpm / 150.0f, 0.0f, 1.4f), 1.7f);
    const float speedShare = std::clamp(speedKmh / 14.0f, 0.0f, 1.0f);
    // Cadence alone reaches at most 0.9 of full effort, speed reaches 1.
    const float cadenceShare = std::clamp(cadenceSpm / 180.0f, 0.0f, 1.0f) * 0.9f;
    // A pulse below rest counts as 0. MaxHeartRate is at least 140 and RestingHeartRate at most
    // 78, so the divisor is at least 62 and the floor of 35 matters only if those figures change.
    const float hrShare = std::clamp((currentHr - rest) / std::max(max - rest, 35.0f), 0.0f, 1.0f);
    const float intensity = std::clamp(0.6f * std::max(speedShare, cadenceShare) + 0.4f * hrShare, 0.0f, 1.0f);
    // With the default profile (rest 66, maximum 187) at 10 km/h, 150 steps per minute and a pulse
    // of 126.5, the intensity is 0.6 x 0.75 + 0.4 x 0.5 = 0.65, and the MET 8.5 + 1.3 + 2.2 + 1.69
    // = 13.69.
    const float met =
        std::clamp(0.85f * speedKmh + 1.3f + 2.2f * cadenceEffort + 2.6f * intensity, 1.3f, 16.5f);
    // The caller gets the MET before the level and size factors, which change the calories only.
    currentMet = met;

    float levelFactor = 1.0f;
    switch (fitness) {
    case FitnessLevel::Sedentario: levelFactor = 1.08f; break;
    case FitnessLevel::AttivitaLeggera: levelFactor = 1.04f; break;
    case FitnessLevel::AttivitaFrequente: levelFactor = 1.00f; break;
    case FitnessLevel::Sportivo: levelFactor = 0.96f; break;
    case FitnessLevel::Agonista: levelFactor = 0.92f; break;
    }
    // The small exponent softens the effect of height: 1 at 175 cm, about 1.03 at 190 cm.
    const float sizeFactor = std::pow(static_cast<float>(heightCm) / 175.0f, 0.35f);
    // MET x 3.5 x kg / 200 is kcal per minute, hence the final 60. The 13.69 MET above gives about
    // 0.30 kcal per second at 75 kg.
    return levelFactor * sizeFactor * met * 3.5f * weightKg / 200.0f / 60.0f;
}

} // namespace jv
