#pragma once
// The store of spoken street lines: the language of the lines (from the system language), the categorised
// phrases of "AI/phrases.json" in the streaming assets, the voice type a citizen model's name implies, voice
// settings per type, a look-up of pre-generated clips (nothing fills it: no line is spoken yet) and a
// one-speaker gate. Survives scene loads; a later copy removes itself.
#include <map>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Engine.h"

namespace jv {

enum class VoiceType { Male = 0, Female = 1, Boy = 2, Girl = 3 };
const char* VoiceTypeName(VoiceType t);

struct VoiceProfile {
    std::string label;
    std::string overtoneVoiceName;
    float pitchOffset = 1.0f;
    float minPitch = 0.92f;
    float maxPitch = 1.08f;
    float minCutoff = 3500.0f;
    float maxCutoff = 8500.0f;
};

struct VoiceSystemSettings {
    struct LanguageVoiceMapping {
        std::string langCode;
        std::vector<std::string> maleVoices;
        std::vector<std::string> femaleVoices;
    };
    std::vector<LanguageVoiceMapping> languageMappings;
    bool hasChildProfileModifier = false;
    VoiceProfile childProfileModifier;

    static VoiceType IdentifyFromName(const std::string& name);
    std::string GetVoiceName(const std::string& langCode, VoiceType type) const;
    VoiceProfile GetProfile(const std::string& langCode, VoiceType type) const;
};

class VoiceSystemManager final : public Component {
    JV_COMPONENT(VoiceSystemManager)
public:
    static constexpr float GlobalSpeechGap = 1.5f;

    bool hasSettings = false; // a settings asset is assigned
    VoiceSystemSettings settings;
    std::string phraseFileName = "phrases.json";
    std::string currentLanguageCode = "en";
    std::map<std::string, std::vector<std::string>> categorizedPhrases;
    std::map<std::string, Ref<AudioClip>> audioCache;
    bool isAnyPedestrianSpeaking = false;
    float lastSpeechEndTime = 0.0f;

    static VoiceSystemManager* Instance();
    const std::string& CurrentLanguageCode() const { return currentLanguageCode; }
    bool IsGlobalSpeakerActive() const { return isAnyPedestrianSpeaking; }

    VoiceType IdentifyVoiceType(const std::string& name) const;
    VoiceProfile GetProfile(VoiceType type) const;
    std::string GetRandomPhrase(const std::string& category) const;
    // The clip for a line, handed to `done` (none when it was never generated).
    void GetVoiceClip(VoiceType type, const std::string& text, const std::function<void(AudioClip*)>& done);
    bool CanSpeak() const;
    void RegisterSpeechStart() { isAnyPedestrianSpeaking = true; }
    void RegisterSpeechEnd();

    // Parses phrase-file text for the current language into categorizedPhrases (logs as the load does).
    void ParsePhrases(const std::string& text);
    static std::string DetectTargetLanguage();

    void Awake() override;
    void OnDestroy() override;
    bool wantsFrameCalls() const override { return false; }

private:
    Routine LoadPhrasesFromDiskAsync();
    bool duplicate_ = false;
};

} // namespace jv
