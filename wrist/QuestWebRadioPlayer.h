#pragma once
// The music of a run: the scene's in-game tracks and the audio files of the music folders, played in a
// shuffled order through one 2D source. The order never opens with the track heard last and keeps similar
// tracks apart; a finished track is followed by the next, the coach's voice ducks the music, and short
// labels name the track on the watch, the side deck and the start screen.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/MusicPlayerLink.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/net/Http.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"
#include "platform/scene/Statics.h"

namespace jv {

class QuestWebRadioPlayer final : public Component, public MusicPlayerLink {
    JV_COMPONENT(QuestWebRadioPlayer)
public:
    enum class MusicSourceMode { InGameOnly = 0, QuestFolderOnly = 1, MixBoth = 2 };

    static QuestWebRadioPlayer* Instance() { return s_instance.get().get(); }
    static constexpr const char* PREF_MUSIC_SOURCE = "HLM_START_MUSIC_SRC";
    static constexpr const char* PREF_LAST_TRACK = "HLM_LAST_TRACK_IDX";
    static constexpr const char* PREF_PERMISSION_ASKED = "QuestAudioPermRequested";

    // Scene settings (set before the component wakes).
    std::vector<Ref<AudioClip>> workoutTracks;
    float musicVolume = 0.28f;
    bool playOnStart = true;
    MusicSourceMode sourceMode = MusicSourceMode::InGameOnly;
    std::string cachedMusicSubfolder = "WorkoutMusic";

    Ref<AudioSource> audioSource;
    std::vector<Ref<AudioClip>> inGamePlaylist;
    std::vector<Ref<AudioClip>> questFolderPlaylist;
    std::vector<Ref<AudioClip>> activePlaylist;
    std::vector<int> shuffleOrder;
    int currentShuffleStep = 0;
    int currentTrackIndex = -1;
    std::string lastPlayedTrackName;
    bool isMuted = false;
    float checkTimer = 0.0f;
    float duckTimer = 0.0f;
    float currentDuckMultiplier = 1.0f;
    // Raised with the short label after a track starts and after the mute toggles.
    static inline Event<const std::string&> OnStationChanged;

    static constexpr float kDuckFactor = 0.25f;
    static constexpr float kDuckRate = 3.5f;         // factor change per second of real time
    static constexpr size_t kMaxDownloadBytes = size_t{64} * 1024 * 1024;
    static constexpr float kDownloadTimeoutSeconds = 120.0f;

    QuestWebRadioPlayer();
    ~QuestWebRadioPlayer() override;

    // MusicPlayerLink.
    void NextStation() override;
    void SetVolume(float vol) override;
    void RequestDucking(float duration) override;
    std::string CurrentStationShortLabel() const override;
    void SetMusicSourceMode(int mode, bool playImmediately) override {
        SetMusicSourceMode(static_cast<MusicSourceMode>(mode), playImmediately);
    }
    int ExternalTracksCount() const override { return static_cast<int>(questFolderPlaylist.size()); }

    void SetMusicSourceMode(MusicSourceMode mode, bool playImmediately);
    int QuestCustomTrackCount() const { return ExternalTracksCount(); }
    int InGameTrackCount() const { return static_cast<int>(inGamePlaylist.size()); }
    std::string CurrentStationName() const;
    void ToggleMuteMusic();
    // Downloads one MP3 into the cache folder as trackFileName + ".mp3" and adds it to the folder tracks.
    // Only a plain file name is taken; anything else is refused with a warning.
    void DownloadMonthlyWorkoutTrack(std::string url, std::string trackFileName);

    void RebuildActivePlaylistAndShuffle(bool playImmediately);
    void BuildRandomShuffleQueue(std::string_view avoidTrackName);
    void PlayCurrentShuffleTrack();
    void AdvanceToNextRandomTrack();

    // Name rules, for the shipped tracks' layouts ("NN - Title - Artist", "Artist - Title").
    static bool AreTracksSimilar(std::string_view nameA, std::string_view nameB);
    static std::string ExtractArtistKey(std::string_view name);
    static std::string ExtractTitleKey(std::string_view name);
    static std::string FormatCleanTrackTitle(std::string_view name);
    static std::string FormatShortTrackLabel(std::string_view name);
    // A name usable as a file in the cache folder: not empty, no separator, no "..", no control character.
    static bool IsPlainFileName(std::string_view name);
    // The folders the scan reads, in order.
    std::vector<std::string> CandidateFolders() const;

    // Read-only views for hosts and tests.
    bool scanDone() const { return scanDone_; }
    int tracksStarted() const { return tracksStarted_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override { focused_ = focused; }

private:
    void RequestQuestAudioPermissionsIfNeeded();
    Routine LoadExternalAndCachedTracksRoutine();
    Routine DownloadMonthlyTrackRoutine(std::string url, std::string trackFileName);
    AudioClip* ClipAt(int index) const;

    static inline EngineStatic<Ref<QuestWebRadioPlayer>> s_instance;
    bool duplicate_ = false;
    bool focused_ = true;
    bool scanDone_ = false;
    int tracksStarted_ = 0;
};

} // namespace jv
