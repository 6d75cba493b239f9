#pragma once
// The runner profile (name, height, weight, age, activity level) and the physiology the watch and the
// coach read from it. Stored twice: in the preferences and in "user_profile.json"; loading prefers the
// file. Values are clamped whenever they are read back from storage.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/scene/Event.h"

namespace jv {

enum class FitnessLevel : int {
    Sedentario = 0,
    AttivitaLeggera = 1,
    AttivitaFrequente = 2,
    Sportivo = 3,
    Agonista = 4,
};

class UserProfile {
public:
    std::string runnerName = kDefaultName;
    int heightCm = 175;
    float weightKg = 75.0f;
    int age = 30;
    FitnessLevel fitness = FitnessLevel::AttivitaFrequente;

    // The file record, in the order its keys are written.
    struct ProfileSaveData {
        std::string runnerName; // empty when the file has none: then the preferences are used
        int heightCm = 175;
        float weightKg = 75.0f;
        int age = 30;
        int fitness = 2;
    };

    // The shared profile; the first call loads it.
    static UserProfile& Current();
    // A profile from the file, else from the preferences. Does not touch the shared one.
    static UserProfile Load();
    // Stores this profile in the preferences and the file, makes it the shared one, raises OnProfileChanged.
    void Save();
    // Deletes the stored profile and makes a fresh default one the shared one. False, with the reason in
    // *error when given, when the profile file could not be deleted (the next launch would load it).
    static bool ResetProfile(bool writeBuildToken, std::string* error = nullptr);
    // Deletes the five profile preferences and the profile file; false (and *error) when the file stays.
    static bool DeleteProfileKeys(std::string* error = nullptr);
    // Stores HLM_APPLIED_RESET_TOKEN = prefix + the UTC time as yyyyMMddHHmmssfff, and flushes.
    static void WriteBuildResetToken(std::string_view prefix);

    static std::filesystem::path ProfileFilePath();
    // Blank, "Atleta" or "Runner": the runner has not chosen a name.
    static bool IsDefaultName(std::string_view name);
    // A stored profile that differs from the defaults in name, height, weight (> 0.1 kg) or age.
    static bool HasCustomProfile();

    float RestingHeartRate() const;   // bpm
    float MaxHeartRate() const;       // bpm
    float BasalMetabolicRate() const; // kcal per day
    std::string GetFitnessLabel() const;
    // The fitness labels are progress texts, a layer above this one, which installs its lookup here at
    // start-up. Without one a label reads as its key.
    using TextLookup = std::string (*)(std::string_view key);
    static void SetTextLookup(TextLookup lookup);
    // kcal per second at the given speed, cadence and heart rate; the MET value used goes to currentMet.
    float ComputeCaloriesPerSecond(float speedKmh, float cadenceSpm, float currentHr, float& currentMet) const;

    static inline Event<const UserProfile&> OnProfileChanged;

    static constexpr const char* kDefaultName = "Atleta";
    static constexpr const char* kFileName = "user_profile.json";
    static constexpr const char* kKeyName = "HLM_USER_NAME";
    static constexpr const char* kKeyHeight = "HLM_USER_HEIGHT";
    static constexpr const char* kKeyWeight = "HLM_USER_WEIGHT";
    static constexpr const char* kKeyAge = "HLM_USER_AGE";
    static constexpr const char* kKeyFitness = "HLM_USER_FITNESS";
    static constexpr const char* kKeyResetToken = "HLM_APPLIED_RESET_TOKEN";
};

} // namespace jv
