/*
 * Chooses how pedestrians sound and what they say: voice names and pitch ranges by speaker type,
 * random phrases by category, cached clips, and a shared gate that spaces out speech. One manager
 * survives scene changes; Awake settles the language first, then starts the routine that loads
 * that language's phrases. Until loading succeeds, phrase requests return an empty string.
 * Speakers ask CanSpeak beforehand and call RegisterSpeechEnd afterwards, which lowers the
 * speaking flag and restarts the gap.
 */
#include "city/VoiceSystemManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/scene/Random.h"
#include "platform/scene/Statics.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"

namespace jv {

JV_REGISTER_COMPONENT(VoiceSystemManager);

namespace {
EngineStatic<Ref<VoiceSystemManager>> s_instance;
constexpr const char* kFallbackVoice = "en-us-brevan-high";
} // namespace

// These names are also the first part of the audio cache keys, so changing one makes clips stored
// under the old name unreachable.
const char* VoiceTypeName(VoiceType t) {
    switch (t) {
    case VoiceType::Male: return "Male";
    case VoiceType::Female: return "Female";
    case VoiceType::Boy: return "Boy";
    case VoiceType::Girl: return "Girl";
    }
    // Reached only by a value outside the enum, for example one cast from an int.
    return "Male";
}

// The order of the tests decides mixed names: "girl_f_2" is a Girl because the child words come
// before "_f_". The marker needs both underscores, so "anna_f_2" is Female but "anna_f" falls
// through to Male.
VoiceType VoiceSystemSettings::IdentifyFromName(const std::string& name) {
    if (name.empty()) return VoiceType::Male;
    std::string n = name;
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold in non-ASCII text.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n.find("boy") != std::string::npos) return VoiceType::Boy;
    if (n.find("girl") != std::string::npos) return VoiceType::Girl;
    if (n.find("_f_") != std::string::npos || n.find("female") != std::string::npos) return VoiceType::Female;
    if (n.find("granny") != std::string::npos) return VoiceType::Female;
    return VoiceType::Male;
}

// The first mapping with the language decides alone. If its list for the type is empty, the
// fallback voice is returned without trying the other list or a later mapping. Boys draw from the
// male list and girls from the female one.
std::string VoiceSystemSettings::GetVoiceName(const std::string& langCode, VoiceType type) const {
    for (const LanguageVoiceMapping& m : languageMappings) {
        if (m.langCode != langCode) continue;
        const bool female = type == VoiceType::Female || type == VoiceType::Girl;
        const std::vector<std::string>& list = female ? m.femaleVoices : m.maleVoices;
        if (list.empty()) return kFallbackVoice;
        return list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))];
    }
    // No mapping for the language: the first mapping's first male voice, else the fallback.
    if (!languageMappings.empty() && !languageMappings.front().maleVoices.empty())
        return languageMappings.front().maleVoices.front();
    return kFallbackVoice;
}

// The voice is drawn at random, so two calls with the same arguments can differ; a speaker that
// should keep one voice must keep its profile.
VoiceProfile VoiceSystemSettings::GetProfile(const std::string& langCode, VoiceType type) const {
    VoiceProfile p;
    p.overtoneVoiceName = GetVoiceName(langCode, type);
    if (type == VoiceType::Male || type == VoiceType::Female) {
        p.pitchOffset = 1.0f;
        p.minPitch = 0.92f;
        p.maxPitch = 1.08f;
        p.minCutoff = 4000.0f;
        p.maxCutoff = 8000.0f;
    } else if (hasChildProfileModifier) {
        p.pitchOffset = childProfileModifier.pitchOffset;
        p.minPitch = childProfileModifier.minPitch;
        p.maxPitch = childProfileModifier.maxPitch;
        p.minCutoff = childProfileModifier.minCutoff;
        p.maxCutoff = childProfileModifier.maxCutoff;
    } else {
        p.pitchOffset = 1.22f;
        p.minPitch = 0.98f;
        p.maxPitch = 1.02f;
        p.minCutoff = 5000.0f;
        p.maxCutoff = 9000.0f;
    }
    return p;
}

VoiceSystemManager* VoiceSystemManager::Instance() { return s_instance.get().get(); }

std::string VoiceSystemManager::DetectTargetLanguage() {
    const std::string system = Device::SystemLanguage();
    // Every system language except Italian ends up as English, so "German" gives "en".
    const std::string code = system == "Italian" ? "it" : "en";
    Log::Info(Format("[VoiceSystem] System language: {0}, using: {1}", system, code));
    return code;
}

void VoiceSystemManager::Awake() {
    if (s_instance.get()) {
        // Tells OnDestroy that this copy never became the instance, so its removal must not clear
        // the reference to the first one.
        duplicate_ = true;
        Object::Destroy(gameObject());
        return;
    }
    s_instance = Ref<VoiceSystemManager>(this);
    Engine::Current().DontDestroyOnLoad(gameObject());
    // Must be set before the routine starts, because parsing keeps only the entry whose langCode
    // equals it.
    currentLanguageCode = DetectTargetLanguage();
    StartRoutine(LoadPhrasesFromDiskAsync());
}

void VoiceSystemManager::OnDestroy() {
    if (!duplicate_ && s_instance.get().get() == this) s_instance = Ref<VoiceSystemManager>();
}

// Nothing in the body suspends, so once it runs, reading and parsing finish in one go.
Routine VoiceSystemManager::LoadPhrasesFromDiskAsync() {
    // The headset's package path ("://") is never met here: the streaming assets are a plain folder.
    const std::filesystem::path path = Paths::StreamingAssetsPath() / "AI" / phraseFileName;
    std::string text;
    std::error_code ec;
    // With the error code, a failed check counts as a missing file instead of throwing; missing,
    // unreadable and empty files all end at the same error below.
    if (std::filesystem::exists(path, ec)) {
        if (auto bytes = ReadFileBytes(path)) text = std::move(*bytes);
        Log::Info("[VoiceSystem] Loaded phrases JSON from local file: " + path.string());
    }
    if (text.empty()) {
        Log::Error("[VoiceSystem] File JSON vuoto o non trovato a: " + path.string());
        co_return;
    }
    ParsePhrases(text);
}

void VoiceSystemManager::ParsePhrases(const std::string& text) {
    Log::Info("[VoiceSystem] Parsing JSON for " + currentLanguageCode + "...");
    // The at() and get() calls throw on a missing key or wrong type, which ends the parse here.
    // Categories stored before that point remain usable.
    try {
        const nlohmann::json root = nlohmann::json::parse(text);
        const nlohmann::json& languages = root.at("languages");
        if (!languages.is_array()) throw std::runtime_error("'languages' is not an array");
        for (const nlohmann::json& entry : languages) {
            if (!entry.is_object() || entry.value("langCode", std::string()) != currentLanguageCode) continue;
            for (const nlohmann::json& cat : entry.at("categories")) {
                std::vector<std::string> lines;
                for (const nlohmann::json& p : cat.at("phrases")) lines.push_back(p.get<std::string>());
                // A category name that occurs twice keeps the later list; the lines are not
                // merged.
                categorizedPhrases[cat.at("name").get<std::string>()] = std::move(lines);
            }
            break; // the first entry of the language only
        }
        Log::Info(Format("[VoiceSystem] Successfully loaded {0} categories for {1}.",
                         static_cast<int>(categorizedPhrases.size()), currentLanguageCode));
    } catch (const std::exception& e) {
        Log::Error(std::string("[VoiceSystem] Errore parsing JSON: ") + e.what());
    }
}

VoiceType VoiceSystemManager::IdentifyVoiceType(const std::string& name) const {
    return hasSettings ? VoiceSystemSettings::IdentifyFromName(name) : VoiceType::Male;
}

VoiceProfile VoiceSystemManager::GetProfile(VoiceType type) const {
    if (hasSettings) return settings.GetProfile(currentLanguageCode, type);
    return VoiceProfile{};
}

// An unknown category and an empty one look the same to the caller: both give "".
std::string VoiceSystemManager::GetRandomPhrase(const std::string& category) const {
    auto it = categorizedPhrases.find(category);
    if (it == categorizedPhrases.end() || it->second.empty()) return "";
    return it->second[static_cast<size_t>(Random::Range(0, static_cast<int>(it->second.size())))];
}

// Only looks up, never synthesises. The callback runs before this returns, with null on a miss.
void VoiceSystemManager::GetVoiceClip(VoiceType type, const std::string& text,
                                      const std::function<void(AudioClip*)>& done) {
    // The type is part of the key, so the same sentence has separate entries for Male and Girl.
    // std::hash is only guaranteed to repeat within one run, so these keys are unfit for storing
    // on disk.
    const std::string key = std::string(VoiceTypeName(type)) + "_" + std::to_string(std::hash<std::string>{}(text));
    auto it = audioCache.find(key);
    if (it != audioCache.end() && it->second) {
        if (done) done(it->second.get());
        return;
    }
    Log::Warning("[VoiceSystem] Pre-generated clip not found in cache for '" + text + "'. Please use the generation tool.");
    if (done) done(nullptr);
}

bool VoiceSystemManager::CanSpeak() const {
    // The comparison is strict: with a gap of 2 s and speech that ended at 10 s, time 12 is still
    // refused.
    return !isAnyPedestrianSpeaking && Time::time() > lastSpeechEndTime + GlobalSpeechGap;
}

void VoiceSystemManager::RegisterSpeechEnd() {
    isAnyPedestrianSpeaking = false;
    lastSpeechEndTime = Time::time();
}

} // namespace jv
