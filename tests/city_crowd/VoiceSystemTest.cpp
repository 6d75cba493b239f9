// The street voices' store: voice types from model names, the phrase file, profiles and the speaker gate.
#include <fstream>

#include "city/VoiceSystemManager.h"
#include "platform/device/Device.h"
#include "platform/store/Paths.h"
#include "platform/text/Log.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

// Case is ignored and the boy test wins over the girl test, so "Citizen_BoyGirl" gives Boy.
// "Citizen_Female_Office_02" also contains "male", so the female check has to come before any male
// match. A name with no hint, even an empty one, ends as Male.
TEST(VoiceSettings, VoiceTypeComesFromTheModelName) {
    struct Case {
        const char* name;
        VoiceType type;
    } cases[] = {
        {"Citizen_Kid_BOY_01", VoiceType::Boy}, {"Citizen_BoyGirl", VoiceType::Boy},
        {"Citizen_Kid_Girl_01", VoiceType::Girl}, {"Ped_f_03", VoiceType::Female},
        {"Citizen_Female_Office_02", VoiceType::Female}, {"Citizen_Granny_01", VoiceType::Female},
        {"Citizen_Male_Suit_02", VoiceType::Male}, {"", VoiceType::Male},
    };
    for (const Case& c : cases) EXPECT_EQ(VoiceSystemSettings::IdentifyFromName(c.name), c.type) << c.name;
}

// Each test writes its phrase file and sets the system language before calling Store(), because
// the store reads both while the component is being added, without waiting for a frame.
class VoiceStoreTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The folder must exist first: an ofstream creates a file but not its directories, and
        // WriteFile would then write nothing without an error.
        std::filesystem::create_directories(dataDir.path() / "res" / "StreamingAssets" / "AI");
        Paths::SetResourcesPath(dataDir.path() / "res");
    }
    void TearDown() override {
        // The resources path is global state, so it is reset here or the next test would inherit
        // this one's folder.
        Paths::ResetOverrides();
        EngineTest::TearDown();
    }
    void WriteFile(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // store is created.
        std::ofstream(dataDir.path() / "res" / "StreamingAssets" / "AI" / "phrases.json") << text;
    }
    VoiceSystemManager* Store() { return GameObject::Create("Voices")->AddComponent<VoiceSystemManager>(); }
};

// German has no entry of its own and falls back to "en". Within the first "en" entry the second
// "greeting" replaces the first, which leaves two categories rather than three.
TEST_F(VoiceStoreTest, LoadsTheFirstEntryOfTheCurrentLanguageOnly) {
    WriteFile(R"({"languages": [
        {"langCode": "it", "categories": [{"name": "saluti", "phrases": ["Ciao"]}]},
        {"langCode": "en", "categories": [{"name": "greeting", "phrases": ["Hi"]},
                                          {"name": "weather", "phrases": ["Rain"]},
                                          {"name": "greeting", "phrases": ["Hello", "Hey"]}]},
        {"langCode": "en", "categories": [{"name": "late", "phrases": ["Ignored"]}]}]})");
    Device::SetSystemLanguageForTests("German");
    LogCapture log;
    VoiceSystemManager* v = Store();
    EXPECT_EQ(v->CurrentLanguageCode(), "en");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[VoiceSystem] System language: German, using: en"));
    EXPECT_EQ(v->categorizedPhrases.size(), 2u);
    EXPECT_EQ(v->categorizedPhrases["greeting"], (std::vector<std::string>{"Hello", "Hey"}));
    EXPECT_FALSE(v->categorizedPhrases.count("late"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[VoiceSystem] Successfully loaded 2 categories for en."));
    // One phrase in the category makes the random pick predictable.
    EXPECT_EQ(v->GetRandomPhrase("weather"), "Rain");
    EXPECT_EQ(v->GetRandomPhrase("nothing"), "");
    EXPECT_EQ(VoiceSystemManager::Instance(), v);
    // A second store removes itself; the first one survives scene loads.
    VoiceSystemManager* again = Store();
    EXPECT_FALSE(again->alive());
    EXPECT_TRUE(v->gameObject()->dontDestroyOnLoad());
}

TEST_F(VoiceStoreTest, ItalianSystemsGetItalianLines) {
    WriteFile(R"({"languages": [{"langCode": "it", "categories": [{"name": "saluti", "phrases": ["Ciao"]}]}]})");
    Device::SetSystemLanguageForTests("Italian");
    VoiceSystemManager* v = Store();
    EXPECT_EQ(v->CurrentLanguageCode(), "it");
    EXPECT_EQ(v->GetRandomPhrase("saluti"), "Ciao");
}

TEST_F(VoiceStoreTest, BadFilesAreLoggedAndLeaveNoPhrases) {
    struct Case {
        const char* text; // null: no file
        const char* log;
    } cases[] = {
        {nullptr, "[VoiceSystem] File JSON vuoto o non trovato a: "},
        {"", "[VoiceSystem] File JSON vuoto o non trovato a: "},
        {"{ not json", "[VoiceSystem] Errore parsing JSON: "},
        {R"({"other": 1})", "[VoiceSystem] Errore parsing JSON: "},
    };
    for (const Case& c : cases) {
        // Every case needs a fresh engine: a store left from the previous case would still be the
        // instance, and the new one would remove itself. The last SetUp is paired with the
        // TearDown that the test framework runs.
        TearDown();
        SetUp();
        if (c.text) WriteFile(c.text);
        LogCapture log;
        VoiceSystemManager* v = Store();
        // The expected texts stop at the colon, so only the start of the message is compared, not
        // the path or parser detail after it.
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.log)) << (c.text ? c.text : "(no file)");
        EXPECT_TRUE(v->categorizedPhrases.empty());
        EXPECT_EQ(v->GetRandomPhrase("greeting"), "");
    }
}

TEST_F(VoiceStoreTest, VoicesAndProfilesPerType) {
    WriteFile("");
    VoiceSystemManager* v = Store();
    EXPECT_EQ(v->IdentifyVoiceType("Citizen_Kid_Girl_01"), VoiceType::Male); // no settings asset
    EXPECT_EQ(v->GetProfile(VoiceType::Girl).overtoneVoiceName, "");
    EXPECT_FLOAT_EQ(v->GetProfile(VoiceType::Girl).minCutoff, 3500.0f);
    v->hasSettings = true;
    // The mapping holds one male voice and an empty female list; Boy is served from the male list.
    v->settings.languageMappings = {{"en", {"m1"}, {}}};
    EXPECT_EQ(v->IdentifyVoiceType("Citizen_Kid_Girl_01"), VoiceType::Girl);
    EXPECT_EQ(v->settings.GetVoiceName("en", VoiceType::Boy), "m1");
    EXPECT_EQ(v->settings.GetVoiceName("en", VoiceType::Female), "en-us-brevan-high"); // an empty list
    EXPECT_EQ(v->settings.GetVoiceName("de", VoiceType::Female), "m1"); // no mapping: the first male voice
    const VoiceProfile adult = v->settings.GetProfile("en", VoiceType::Male);
    EXPECT_FLOAT_EQ(adult.minCutoff, 4000.0f);
    EXPECT_FLOAT_EQ(adult.maxCutoff, 8000.0f);
    const VoiceProfile child = v->settings.GetProfile("en", VoiceType::Boy);
    EXPECT_FLOAT_EQ(child.pitchOffset, 1.22f);
    EXPECT_FLOAT_EQ(child.maxCutoff, 9000.0f);
    v->settings.hasChildProfileModifier = true;
    v->settings.childProfileModifier.pitchOffset = 1.3f;
    // The modifier's pitch replaces the built-in 1.22 rather than scaling it, which would give
    // about 1.59.
    EXPECT_FLOAT_EQ(v->settings.GetProfile("en", VoiceType::Girl).pitchOffset, 1.3f);
    LogCapture log;
    // A non-null marker, never dereferenced, tells a callback that delivered null from one that
    // never ran. It also shows that the callback runs before GetVoiceClip returns.
    AudioClip* got = reinterpret_cast<AudioClip*>(1);
    v->GetVoiceClip(VoiceType::Female, "Ciao", [&](AudioClip* c) { got = c; });
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[VoiceSystem] Pre-generated clip not found in cache for 'Ciao'."));
}

TEST_F(VoiceStoreTest, OneSpeakerAtATimeWithAGap) {
    WriteFile("");
    VoiceSystemManager* v = Store();
    Seconds(2.0f);
    EXPECT_TRUE(v->CanSpeak());
    v->RegisterSpeechStart();
    EXPECT_FALSE(v->CanSpeak());
    EXPECT_TRUE(v->IsGlobalSpeakerActive());
    v->RegisterSpeechEnd();
    // The gap lies between 1.4 s, still refused, and 1.6 s in total, allowed again. No frame runs
    // between start and end, so both times count equally from either call.
    Seconds(1.4f);
    EXPECT_FALSE(v->CanSpeak());
    Seconds(0.2f);
    EXPECT_TRUE(v->CanSpeak());
}

} // namespace
} // namespace jv
