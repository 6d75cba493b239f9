/*
 * Runs the real player in the fixture's street and checks what it leaves behind: the shuffle
 * order, the clip and volume on its audio source, stored preferences, labels, log lines and files.
 * Shuffle tests seed Random themselves and build the queue by hand; the others step engine time,
 * so waits of seconds pass without real waiting. The download test is different, as it talks to a
 * local HTTP server and has to give it real time. Tests that change paths or the HTTP backend put
 * them back at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "MusicFixture.h"
#include "drivers/net/CurlHttp.h"
#include "platform/device/Device.h"
#include "platform/net/Http.h"
#include "platform/scene/Random.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "support/AllocationCounter.h"
#include "support/TestHttpServer.h"
#include "wrist/WorkoutTrackSet.h"

namespace jv {
namespace {

using test::Track;
using Mode = QuestWebRadioPlayer::MusicSourceMode;

class MusicPlayerTest : public test::MusicTest {};

// A seed whose Fisher-Yates draw over n entries leaves them in their order.
uint32_t SeedDrawingIdentity(int n) {
    for (uint32_t seed = 1; seed < 100000; ++seed) {
        Random::InitState(seed);
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
        for (int i = n - 1; i >= 1; --i) std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(Random::Range(0, i + 1))]);
        if (std::is_sorted(order.begin(), order.end())) return seed;
    }
    return 0;
}

// Playing on start is off, so the queue under test is the one built here by hand.
TEST_F(MusicPlayerTest, NeighboursThatSoundAlikeAreMovedApart) {
    QuestWebRadioPlayer* p = AddPlayer({Track("01 - One - Nova Pulse"), Track("02 - Two - Nova Pulse"),
                                        Track("03 - Three - Nova Pulse"), Track("04 - Four - Kite Harbor")},
                                       false);
    const uint32_t seed = SeedDrawingIdentity(4);
    ASSERT_NE(seed, 0u);
    Random::InitState(seed);
    p->BuildRandomShuffleQueue("");
    // Drawn A1 A2 A3 B: B comes second, and A3 A2 stay together since no other track follows them.
    EXPECT_EQ(p->shuffleOrder, (std::vector<int>{0, 3, 2, 1}));
    EXPECT_EQ(p->currentShuffleStep, 0);
}

// Goes through three levels: a different artist is preferred, then a different track by the same
// artist, then whatever was drawn. Forty seeds make it unlikely that a right opening comes from
// luck alone.
TEST_F(MusicPlayerTest, TheOrderNeverOpensWithTheLastTrackOrOneLikeIt) {
    QuestWebRadioPlayer* p = AddPlayer({Track("01 - One - Nova Pulse"), Track("02 - Two - Nova Pulse"),
                                        Track("05 - Harbour Run - Kite Harbor")},
                                       false);
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Random::InitState(seed);
        p->BuildRandomShuffleQueue("01 - One - Nova Pulse");
        EXPECT_EQ(p->shuffleOrder.front(), 2) << seed;
    }
    // Every track like the last one: the first that is not the same track opens.
    p->activePlaylist = {Track("01 - One - Nova Pulse"), Track("01 - ONE - Nova Pulse"), Track("02 - Two - Nova Pulse")};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Random::InitState(seed);
        p->BuildRandomShuffleQueue("01 - One - Nova Pulse");
        EXPECT_EQ(p->shuffleOrder.front(), 2) << seed;
    }
    // All the same name: left as drawn.
    p->activePlaylist = {Track("Same"), Track("same")};
    const uint32_t seed = SeedDrawingIdentity(2);
    Random::InitState(seed);
    p->BuildRandomShuffleQueue("Same");
    // Both names match the last track when case is ignored, so no entry can replace the first and
    // the identity draw shows through.
    EXPECT_EQ(p->shuffleOrder, (std::vector<int>{0, 1}));
}

// The clip lasts 0.5 s. Restarting right at each end would give four starts within 1.6 s (at 0,
// 0.5, 1.0 and 1.5); the expected two show that the end is noticed with a delay.
TEST_F(MusicPlayerTest, OneTrackRepeatsAndAFinishedTrackMovesOnOnlyWithFocus) {
    QuestWebRadioPlayer* p = AddPlayer({Track("Only", 0.5f)});
    Frames(1);
    ASSERT_EQ(p->tracksStarted(), 1);
    EXPECT_TRUE(p->audioSource->isPlaying());
    Seconds(1.6f);
    EXPECT_EQ(p->tracksStarted(), 2);
    EXPECT_EQ(p->shuffleOrder, (std::vector<int>{0}));
    EXPECT_EQ(p->activePlaylist[static_cast<size_t>(p->currentTrackIndex)]->name(), "Only");
    engine->SetFocus(false);
    // Long enough for several restarts, so an unchanged count means that the player holds back
    // without focus.
    Seconds(3.0f);
    EXPECT_EQ(p->tracksStarted(), 2);
    engine->SetFocus(true);
    Seconds(1.05f);
    EXPECT_EQ(p->tracksStarted(), 3);
    // The default of -1 tells a stored index 0 from nothing stored.
    EXPECT_EQ(Prefs::GetInt("HLM_LAST_TRACK_IDX", -1), 0);
}

TEST_F(MusicPlayerTest, DuckingRunsOnRealTime) {
    QuestWebRadioPlayer* p = AddPlayer({Track("Long", 60.0f)});
    Frames(2);
    p->SetVolume(0.8f);
    Time::SetTimeScale(0.0f); // a paused game still ducks
    p->RequestDucking(5.0f);
    p->RequestDucking(2.0f);
    // A shorter request does not cut a longer one: 5 s followed by 2 s stays at 5 s.
    EXPECT_FLOAT_EQ(p->duckTimer, 5.0f);
    Seconds(0.18f);
    // Ducked volume is a quarter of the set one, 0.25 * 0.8 = 0.2. At 0.18 s the fade must still
    // be above 0.21, and at 0.23 s it must have arrived, so a jump straight to 0.2 fails here.
    EXPECT_GT(p->audioSource->volume(), 0.25f * 0.8f + 0.01f);
    Seconds(0.05f);
    EXPECT_NEAR(p->audioSource->volume(), 0.25f * 0.8f, 1e-4f);
    Seconds(4.6f);
    EXPECT_NEAR(p->audioSource->volume(), 0.25f * 0.8f, 1e-4f); // still within the five seconds
    // The clock is now at about 5.33 s: the five seconds are over and the fade back to 0.8 has had
    // about 0.33 s.
    Seconds(0.5f);
    EXPECT_NEAR(p->audioSource->volume(), 0.8f, 1e-4f);
}

// While muted, a new volume goes into musicVolume alone; the audio source keeps its old 1.0 and
// takes the 0.4 after unmuting.
TEST_F(MusicPlayerTest, VolumeIsClampedAndWaitsWhileMuted) {
    QuestWebRadioPlayer* p = AddPlayer({Track("Long", 60.0f)});
    Frames(2);
    p->SetVolume(1.7f);
    EXPECT_FLOAT_EQ(p->musicVolume, 1.0f);
    std::vector<std::string> labels;
    // Subscribed after the first track began, so the two labels expected below are the one for
    // muting and the one for unmuting.
    Subscription sub = QuestWebRadioPlayer::OnStationChanged.Subscribe([&](const std::string& l) { labels.push_back(l); });
    p->ToggleMuteMusic();
    EXPECT_FALSE(p->audioSource->isPlaying());
    p->SetVolume(0.4f);
    EXPECT_FLOAT_EQ(p->musicVolume, 0.4f);
    EXPECT_FLOAT_EQ(p->audioSource->volume(), 1.0f);
    Seconds(2.0f);
    EXPECT_EQ(p->tracksStarted(), 1); // a muted player does not move on
    p->ToggleMuteMusic();
    Frames(1);
    EXPECT_TRUE(p->audioSource->isPlaying());
    EXPECT_FLOAT_EQ(p->audioSource->volume(), 0.4f);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1], "♪ LONG");
    p->SetVolume(-3.0f);
    EXPECT_FLOAT_EQ(p->musicVolume, 0.0f);
}

TEST_F(MusicPlayerTest, NextStationAnnouncesOnTheWatchAndTheCoach) {
    // The texts depend on the system language, so it is fixed before the player is made.
    Device::SetSystemLanguageForTests("English");
    auto* watch = GameObject::Create("Band")->AddComponent<test::FakeWatch>();
    auto* coach = GameObject::Create("Coach")->AddComponent<test::FakeCoach>();
    QuestWebRadioPlayer* p = AddPlayer({Track("03 - Second Wind - Marlo Vance"), Track("Tessa Rune - Open Road")});
    Frames(1);
    const int step = p->currentShuffleStep;
    p->NextStation();
    // With two tracks the step goes from 0 to 1, or from 1 back to 0.
    EXPECT_EQ(p->currentShuffleStep, step + 1 < 2 ? step + 1 : 0);
    // One banner although two tracks have started: the automatic first start is not announced,
    // only the change asked for.
    ASSERT_EQ(watch->banners.size(), 1u);
    EXPECT_EQ(watch->banners[0], "♫ " + p->CurrentStationShortLabel());
    EXPECT_FLOAT_EQ(watch->bannerSeconds, 3.0f);
    ASSERT_EQ(coach->callouts.size(), 1u);
    EXPECT_EQ(coach->callouts[0], "♫ TRACK: " + p->CurrentStationName());
    EXPECT_FLOAT_EQ(coach->calloutSeconds, 3.5f);
    EXPECT_EQ(p->tracksStarted(), 2);
    // The label and the name come from the clip that plays.
    const std::string playing = p->audioSource->clip()->name();
    EXPECT_EQ(p->CurrentStationName(), QuestWebRadioPlayer::FormatCleanTrackTitle(playing));
}

// An empty playlist must survive each control that would normally start a track. The muted text
// takes precedence over the one for no track, as the last two checks show.
TEST_F(MusicPlayerTest, WithoutTracksEverythingIsQuiet) {
    Device::SetSystemLanguageForTests("English");
    QuestWebRadioPlayer* p = AddPlayer({});
    FinishScan(p);
    p->NextStation();
    p->SetMusicSourceMode(Mode::MixBoth, true);
    Seconds(1.5f);
    EXPECT_EQ(p->tracksStarted(), 0);
    EXPECT_EQ(p->CurrentStationShortLabel(), "♪ NO TRACK");
    EXPECT_EQ(p->CurrentStationName(), "No Track");
    p->ToggleMuteMusic();
    EXPECT_EQ(p->CurrentStationShortLabel(), "♪ MUSIC OFF");
    EXPECT_EQ(p->CurrentStationName(), "Music Paused (OFF)");
}

TEST_F(MusicPlayerTest, FolderOnlyPlaysTheGameTracksUntilTheScanFindsFiles) {
    test::WriteTrackFile(musicDir.path() / "Mine.ogg", 3.0f);
    // Stored value 1 selects the folder alone, and 2, checked further down, selects the mix. It
    // has to be stored before the player wakes.
    Prefs::SetInt("HLM_START_MUSIC_SRC", 1);
    std::vector<std::string> labels;
    Subscription sub = QuestWebRadioPlayer::OnStationChanged.Subscribe([&](const std::string& l) { labels.push_back(l); });
    QuestWebRadioPlayer* p = AddPlayer({Track("Game One"), Track("Game Two")});
    EXPECT_EQ(ActiveNames(p), (std::vector<std::string>{"Game One", "Game Two"}));
    FinishScan(p);
    EXPECT_EQ(ActiveNames(p), (std::vector<std::string>{"Mine"}));
    EXPECT_EQ(p->audioSource->clip()->name(), "Mine");
    EXPECT_TRUE(p->audioSource->clip()->streamed());
    // The first frame played a game track; the scan's end started the folder's.
    ASSERT_EQ(labels.size(), 2u);
    // Compares the beginning only, since the shuffle may open with either game track.
    EXPECT_EQ(labels[0].rfind("♪ GAME ", 0), 0u);
    EXPECT_EQ(labels[1], "♪ MINE");
    EXPECT_EQ(p->ExternalTracksCount(), 1);
    EXPECT_EQ(p->InGameTrackCount(), 2);
    // Mixing appends the folder's tracks after the game's; the choice is stored.
    p->SetMusicSourceMode(Mode::MixBoth, false);
    EXPECT_EQ(ActiveNames(p), (std::vector<std::string>{"Game One", "Game Two", "Mine"}));
    EXPECT_EQ(p->audioSource->clip()->name(), "Mine"); // the track playing goes on
    EXPECT_EQ(Prefs::GetInt("HLM_START_MUSIC_SRC", -1), 2);
    // A stored choice outside the list is clamped when read.
    Prefs::SetInt("HLM_START_MUSIC_SRC", 7);
    GameObject* other = GameObject::Create("Next");
    // The old player must be gone before the next one wakes, otherwise the new one would take
    // itself for a duplicate and be removed.
    Object::Destroy(p->gameObject());
    Frames(1);
    QuestWebRadioPlayer* q = other->AddComponent<QuestWebRadioPlayer>();
    // Read without stepping a frame, because the component woke inside AddComponent; 7 has become
    // 2, the last mode.
    EXPECT_EQ(q->sourceMode, Mode::MixBoth);
}

// Folders are read in the order CandidateFolders gives, and files by name within each. The first
// gives a and b, while its c fails to load; the second skips A, as a is taken, and gives c; the
// third gives d. A name is therefore taken by a successful load, not by an attempt.
TEST_F(MusicPlayerTest, TheScanLoadsEachNameOnceInFolderOrder) {
    LogCapture log;
    const std::filesystem::path data = Paths::PersistentDataPath();
    // Written before a.wav, so that the order expected below cannot come from the order of
    // writing.
    test::WriteTrackFile(musicDir.path() / "b.ogg");
    test::WriteTrackFile(musicDir.path() / "a.wav");
    ASSERT_TRUE(WriteFileAtomic(musicDir.path() / "c.mp3", std::string("not a sound at all")));
    ASSERT_TRUE(WriteFileAtomic(musicDir.path() / "notes.txt", std::string("x")));
    test::WriteTrackFile(data / "Music" / "A.ogg"); // the same base name, another case
    test::WriteTrackFile(data / "Music" / "c.ogg"); // the broken c left the name free
    test::WriteTrackFile(data / "WorkoutMusic" / "d.wav");
    QuestWebRadioPlayer* p = AddPlayer({Track("Game")});
    FinishScan(p);
    std::vector<std::string> names;
    for (const Ref<AudioClip>& c : p->questFolderPlaylist) names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[QuestWebRadioPlayer] Caricato brano da cartella Music Quest: a"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "c.mp3"));
    // The text file is passed over by its extension, without even a warning.
    EXPECT_FALSE(log.ContainsAny("notes"));
    // The game's own source stays: nothing switches.
    EXPECT_EQ(ActiveNames(p), (std::vector<std::string>{"Game"}));
    EXPECT_EQ(p->CandidateFolders(),
              (std::vector<std::string>{musicDir.path().string(), (data / "Music").string(), (data / "WorkoutMusic").string()}));
}

TEST_F(MusicPlayerTest, ANameThatIsNotUtf8ShowsReplacementCharacters) {
    // The byte E9 followed by a space is not valid UTF-8. The name shows U+FFFD in its place, the
    // bytes EF BF BD, and these must also come through the upper-casing of the label unchanged.
    test::WriteTrackFile(musicDir.path() / "Caf\xe9 Run.ogg");
    Prefs::SetInt("HLM_START_MUSIC_SRC", 1);
    QuestWebRadioPlayer* p = AddPlayer({});
    FinishScan(p);
    ASSERT_EQ(p->questFolderPlaylist.size(), 1u);
    EXPECT_EQ(p->questFolderPlaylist[0]->name(), "Caf\xEF\xBF\xBD Run");
    EXPECT_EQ(p->CurrentStationShortLabel(), "♪ CAF\xEF\xBF\xBD RUN");
}

TEST_F(MusicPlayerTest, ThePermissionIsAskedOnceOnTheHeadset) {
    // A request needs all of this: Android, permission not held, no earlier request stored, and a
    // known API level. The level then picks the permission, with the change between 32 and 33.
    struct Case {
        bool android;
        bool held;
        int asked;
        std::optional<int> api;
        const char* requested; // nullptr: nothing asked
    } cases[] = {
        {false, false, 0, 33, nullptr}, // the desktop holds it
        {true, true, 0, 33, nullptr},
        {true, false, 1, 33, nullptr},
        {true, false, 0, std::nullopt, nullptr},
        {true, false, 0, 33, "android.permission.READ_MEDIA_AUDIO"},
        {true, false, 0, 32, "android.permission.READ_EXTERNAL_STORAGE"},
    };
    for (const Case& c : cases) {
        // Each case starts with a new engine and no preferences file, so the stored flag of one
        // case cannot silence the next. The device state is set before the player wakes, as that
        // is when it asks.
        engine.reset();
        std::filesystem::remove(Prefs::FilePath());
        engine = std::make_unique<Engine>();
        Device::SetAndroidForTests(c.android);
        Device::SetPermissionsHeldForTests(c.held);
        Device::SetApiLevelForTests(c.api);
        if (c.asked) Prefs::SetInt("QuestAudioPermRequested", 1);
        engine->Start("MusicStreet");
        AddPlayer({});
        const std::vector<std::string>& asked = Device::RequestedPermissions();
        if (c.requested) {
            EXPECT_EQ(asked, std::vector<std::string>{c.requested});
            EXPECT_EQ(Prefs::GetInt("QuestAudioPermRequested"), 1);
            AddPlayer({}); // a second player asks nothing
            EXPECT_EQ(asked.size(), 1u);
        } else {
            EXPECT_TRUE(asked.empty()) << c.android << c.held << c.asked;
        }
    }
}

TEST_F(MusicPlayerTest, ADownloadLandsOnlyInTheCacheFolder) {
    Http::SetBackend(CreateCurlHttpBackend());
    test::TestHttpServer server;
    // Kept outside the folders the player scans, so that the only way into the playlist is the
    // download.
    const std::filesystem::path source = dataDir.path() / "src.ogg";
    test::WriteTrackFile(source, 1.0f);
    test::TestHttpServer::Route track;
    track.body = *ReadFileBytes(source);
    // Ogg data is served under an .mp3 name and type, and saved as .mp3, so the track loads only
    // if the loader goes by the content.
    track.contentType = "audio/mpeg";
    server.Set("/march.mp3", track);
    test::TestHttpServer::Route missing;
    missing.status = 404;
    server.Set("/gone.mp3", missing);

    LogCapture log;
    QuestWebRadioPlayer* p = AddPlayer({Track("Game")}, false);
    // The scan has to be over first; otherwise it could meet the downloaded file in the cache
    // folder, and the count of one would prove nothing about the download.
    FinishScan(p);
    const std::filesystem::path cache = Paths::PersistentDataPath() / "WorkoutMusic";
    // Names with a separator, an empty name and ".." are refused. The first would otherwise end up
    // as outside.mp3 beside the cache folder, which is checked below.
    for (const char* bad : {"../outside", "a/b", "", ".."}) p->DownloadMonthlyWorkoutTrack(server.Url("/march.mp3"), bad);
    p->DownloadMonthlyWorkoutTrack(server.Url("/gone.mp3"), "gone");
    p->DownloadMonthlyWorkoutTrack(server.Url("/march.mp3"), "March Run");
    for (int i = 0; i < 600 && p->questFolderPlaylist.empty(); ++i) {
        AudioClipLoader::FinishPendingLoads();
        engine->Step(1.0f / 72.0f);
        // The server answers in real time while Step moves only engine time, so each round also
        // sleeps a little. The loop gives up after 600 rounds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Gives a wrong second entry time to turn up before the count is checked.
    Seconds(0.5f);
    ASSERT_EQ(p->questFolderPlaylist.size(), 1u);
    EXPECT_EQ(p->questFolderPlaylist[0]->name(), "March Run");
    EXPECT_TRUE(std::filesystem::is_regular_file(cache / "March Run.mp3"));
    EXPECT_FALSE(std::filesystem::exists(Paths::PersistentDataPath() / "outside.mp3"));
    EXPECT_FALSE(std::filesystem::exists(cache / "gone.mp3"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Nome del brano rifiutato"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Download del brano fallito"));
    // Refused names made no request.
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(ActiveNames(p), (std::vector<std::string>{"Game"})); // the game's source: not in the shuffle
    Http::SetBackend(nullptr);
}

TEST_F(MusicPlayerTest, TheGeneratedTracksShipWithTheBuild) {
    // Reads the tracks from the build folder, so they must have been generated there before this
    // test runs.
    Paths::SetResourcesPath(std::filesystem::path(JV_BINARY_DIR) / "resources");
    const std::vector<Ref<AudioClip>> clips = WorkoutTrackSet::LoadClips();
    // Must be fatal: the loop below uses the same index in both lists.
    ASSERT_EQ(clips.size(), WorkoutTrackSet::Tracks.size());
    EXPECT_GE(clips.size(), 8u);
    EXPECT_LE(clips.size(), 12u);
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(clips[i]->name(), WorkoutTrackSet::Tracks[i].name);
        EXPECT_TRUE(clips[i]->streamed());
        EXPECT_EQ(clips[i]->channels(), 2);
        EXPECT_EQ(clips[i]->frequency(), 44100);
        EXPECT_NEAR(clips[i]->length(), 60.0f, 0.1f);
    }
    Paths::ResetOverrides();
    // ResetOverrides drops the test's data folder along with the resources path, so the data
    // folder is set again for what still runs in teardown.
    Paths::SetPersistentDataPath(dataDir.path());
}

TEST_F(MusicPlayerTest, AStreamedTrackPlaysFromItsFileAndTheFrameAllocatesNothing) {
    QuestWebRadioPlayer* p = AddPlayer({Track("Long", 60.0f), Track("Other", 60.0f)});
    // The first frames start the track, which may allocate; only the steady state after that is
    // measured.
    Frames(10);
    // Brings the volume fade into the measured updates. The 60-second clips keep a change of track
    // out of them.
    p->RequestDucking(1.0f);
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "allocations are not counted here";
    alloc_count::counting = true;
    const long before = alloc_count::Allocations();
    // Update is called directly, so allocations elsewhere in the engine's frame do not count.
    for (int i = 0; i < 300; ++i) p->Update();
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
}

TEST_F(MusicPlayerTest, ADuplicatePlayerRemovesItself) {
    QuestWebRadioPlayer* first = AddPlayer({Track("A")});
    QuestWebRadioPlayer* second = AddPlayer({Track("B")});
    EXPECT_EQ(QuestWebRadioPlayer::Instance(), first);
    EXPECT_EQ(MusicPlayerLink::Current(), first);
    // No frame has run since the second player woke: it is marked dead at once, and its pointer
    // can still be read here.
    EXPECT_FALSE(second->gameObject()->alive());
    Object::Destroy(first->gameObject());
    // Both the instance and the link are checked after a frame, when the destruction has been
    // carried out, so that neither keeps pointing at the removed player.
    Frames(1);
    EXPECT_EQ(QuestWebRadioPlayer::Instance(), nullptr);
    EXPECT_EQ(MusicPlayerLink::Current(), nullptr);
}

} // namespace
} // namespace jv
