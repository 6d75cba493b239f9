/*
 * Plays music from the clips assigned to the component and from audio files found in folders or
 * downloaded. The two sources are merged into activePlaylist according to sourceMode; shuffleOrder
 * holds indices into that list and currentShuffleStep walks through them, so a change to the list
 * has to be followed by a new queue. Update fades the volume and, about once a second, moves on
 * when nothing is playing. The chosen level, the ducking factor and the mute flag are kept apart,
 * so ending one does not lose the others. One instance stays live, and a later one removes itself
 * in Awake.
 */
#include "wrist/QuestWebRadioPlayer.h"

#include <algorithm>
#include <filesystem>

#include "core/Loc.h"
#include "core/QuestAudioManager.h"
#include "core/RunLinks.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioLoader.h"
#include "platform/device/Device.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Random.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"
#include "wrist/WorkoutTrackSet.h"

namespace jv {

JV_REGISTER_COMPONENT(QuestWebRadioPlayer);

namespace {

constexpr std::string_view kSeparator = " - ";
constexpr const char* kReadExternal = "android.permission.READ_EXTERNAL_STORAGE";
constexpr const char* kReadAudio = "android.permission.READ_MEDIA_AUDIO";

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    // Cuts the text to the prefix's length in code points and compares the two. Text shorter than
    // the prefix stays shorter and does not match.
    return EqualsIgnoreCase(TruncateCodePoints(text, CodePointCount(prefix)), prefix);
}

std::string RemoveSlashes(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '/'), s.end());
    return s;
}

bool IsTitleSeparator(char c) { return c == ' ' || c == '_' || c == '-'; }

// Going one step past the end closes the last word, and runs of separators give no empty words:
// "a__b-c" yields a, b, c. The views point into key, so the caller must keep that text alive.
std::vector<std::string_view> TitleWords(std::string_view key) {
    std::vector<std::string_view> words;
    size_t start = 0;
    for (size_t i = 0; i <= key.size(); ++i) {
        if (i == key.size() || IsTitleSeparator(key[i])) {
            if (i > start) words.push_back(key.substr(start, i - start));
            start = i + 1;
        }
    }
    return words;
}

std::string FileAddress(const std::string& path) {
    if (!path.empty() && path.front() == '/') return "file://" + path;
    return "file:///" + Replace(path, "\\", "/");
}

} // namespace

QuestWebRadioPlayer::QuestWebRadioPlayer() = default;
QuestWebRadioPlayer::~QuestWebRadioPlayer() = default;

void QuestWebRadioPlayer::Awake() {
    if (QuestWebRadioPlayer* live = Instance(); live && live != this) {
        // The flag keeps Start and Update idle should they still run on this instance after
        // Destroy has been asked for.
        duplicate_ = true;
        Object::Destroy(gameObject());
        return;
    }
    s_instance = Ref<QuestWebRadioPlayer>(this);
    MusicPlayerLink::Publish(this);

    std::vector<AudioSource*> sources;
    gameObject()->GetComponents<AudioSource>(sources);
    AudioSource* source = sources.empty() ? gameObject()->AddComponent<AudioSource>() : sources.front();
    // Keeps the first source and removes the others, so volume, pause and clip changes act on a
    // single one.
    for (size_t i = 1; i < sources.size(); ++i) Object::Destroy(sources[i]);
    audioSource = source;
    source->SetSpatialBlend(0.0f);
    source->SetLoop(false);
    source->SetPlayOnAwake(false);
    // Lets the music go on while the listener is paused for other sounds.
    source->SetIgnoreListenerPause(true);
    source->SetPriority(64);

    musicVolume = QuestAudioManager::MusicVolume();
    source->SetVolume(musicVolume);

    AudioListener::SetPause(false);
    if (AudioListener::volume() < 0.5f) AudioListener::SetVolume(1.0f);

    // Clamped before the cast, so a stored 7 becomes 2 and the mode stays within the known values.
    sourceMode = static_cast<MusicSourceMode>(std::clamp(Prefs::GetInt(PREF_MUSIC_SOURCE, 0), 0, 2));

    inGamePlaylist.clear();
    for (const Ref<AudioClip>& clip : workoutTracks)
        if (clip && std::find(inGamePlaylist.begin(), inGamePlaylist.end(), clip) == inGamePlaylist.end())
            inGamePlaylist.push_back(clip);

    // Needs inGamePlaylist filled first. The folder list is still empty here, so even the
    // folder-only mode begins with the in-game clips. Playback is left to Start.
    RebuildActivePlaylistAndShuffle(false);
    RequestQuestAudioPermissionsIfNeeded();
    StartRoutine(LoadExternalAndCachedTracksRoutine());
}

void QuestWebRadioPlayer::Start() {
    if (duplicate_) return;
    if (playOnStart && !activePlaylist.empty() && audioSource && !audioSource->isPlaying()) PlayCurrentShuffleTrack();
}

void QuestWebRadioPlayer::OnDestroy() {
    // Both links are cleared only if they still point here; otherwise a duplicate on its way out
    // would disconnect the live player.
    if (s_instance.get().get() == this) s_instance = Ref<QuestWebRadioPlayer>();
    if (MusicPlayerLink::Current() == this) MusicPlayerLink::Publish(nullptr);
}

// The order matters: when two folders hold a track with the same base name, the scan keeps the
// first one that loads.
std::vector<std::string> QuestWebRadioPlayer::CandidateFolders() const {
    std::vector<std::string> folders = Device::MusicFolders();
    const std::filesystem::path data = Paths::PersistentDataPath();
    folders.push_back((data / "Music").string());
    folders.push_back((data / cachedMusicSubfolder).string());
    return folders;
}

void QuestWebRadioPlayer::RequestQuestAudioPermissionsIfNeeded() {
    if (Device::HasPermission(kReadExternal) || Device::HasPermission(kReadAudio)) return;
    if (Prefs::GetInt(PREF_PERMISSION_ASKED, 0) == 1) return;
    const std::optional<int> level = Device::ApiLevel();
    if (!level) return;
    // Saved before the dialog is opened, so the question counts as asked even if the app closes
    // while it is showing. A device without an API level returns above and leaves the flag unset.
    Prefs::SetInt(PREF_PERMISSION_ASKED, 1);
    Prefs::Save();
    // From API level 33 Android uses a separate permission for audio files; level 32 and below use
    // the general storage one.
    Device::RequestPermission(*level > 32 ? kReadAudio : kReadExternal);
}

// Loads one clip at a time and gives the frame back during each wait. The playlist is rebuilt once
// at the end, so the clips join the shuffle together.
Routine QuestWebRadioPlayer::LoadExternalAndCachedTracksRoutine() {
    std::vector<std::string> loaded; // base names, compared ignoring case
    for (const std::string& folder : CandidateFolders()) {
        std::error_code ec;
        // The error-code overloads are used throughout the listing, so a missing or unreadable
        // folder is skipped rather than throwing inside the routine.
        if (folder.empty() || !std::filesystem::is_directory(folder, ec)) continue;
        // Listed in name order, so the same folder loads the same way on every device.
        std::vector<std::filesystem::path> files;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) files.push_back(it->path());
        // An error partway through the listing drops the whole folder, including files already
        // collected.
        if (ec) continue;
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files) {
            const std::string path = file.string();
            const AudioType type = AudioTypeFromPath(path);
            if (type == AudioType::Unknown) continue;
            // The name without its extension identifies a track, so "Song.mp3" and "song.ogg"
            // count as the same one.
            const std::string base = ValidUtf8(file.stem().string());
            if (std::any_of(loaded.begin(), loaded.end(),
                            [&](const std::string& b) { return EqualsIgnoreCase(b, base); }))
                continue;
            std::shared_ptr<AudioClipRequest> request = AudioClipLoader::LoadAsync(FileAddress(path), type, true);
            // The wait holds a plain pointer: the routine's local keeps the request alive.
            const AudioClipRequest* pending = request.get();
            co_await WaitUntil([pending] { return pending->isDone(); });
            if (AudioClip* clip = request->succeeded() ? request->clip() : nullptr) {
                clip->SetName(base);
                questFolderPlaylist.emplace_back(clip);
                // Recorded only after a successful load, so a file that fails does not block one
                // of the same name in a later folder.
                loaded.push_back(base);
                Log::Info("[QuestWebRadioPlayer] Caricato brano da cartella Music Quest: " + base);
            }
        }
    }
    scanDone_ = true;
    if (!questFolderPlaylist.empty() && sourceMode != MusicSourceMode::InGameOnly)
        RebuildActivePlaylistAndShuffle(playOnStart);
}

void QuestWebRadioPlayer::RebuildActivePlaylistAndShuffle(bool playImmediately) {
    activePlaylist.clear();
    if (sourceMode == MusicSourceMode::QuestFolderOnly) {
        // Falls back to the in-game clips when no folder track has been loaded, so this mode is
        // not silent for lack of files.
        activePlaylist = questFolderPlaylist.empty() ? inGamePlaylist : questFolderPlaylist;
    } else {
        activePlaylist = inGamePlaylist;
        if (sourceMode == MusicSourceMode::MixBoth)
            for (const Ref<AudioClip>& clip : questFolderPlaylist)
                if (clip && std::find(activePlaylist.begin(), activePlaylist.end(), clip) == activePlaylist.end())
                    activePlaylist.push_back(clip);
    }
    // Passing the last played name keeps the new queue from opening with the same track when
    // another is available.
    BuildRandomShuffleQueue(lastPlayedTrackName);
    if (playImmediately && !activePlaylist.empty()) PlayCurrentShuffleTrack();
}

// Builds a random order in three steps: shuffle, move a track too close to the previous one away
// from the front, then separate similar neighbours. Empty references are left out, so a playlist
// of A, empty, B gives the indices 0 and 2. Positions in the queue are therefore not positions in
// the playlist, and nameAt translates between them.
void QuestWebRadioPlayer::BuildRandomShuffleQueue(std::string_view avoidTrackName) {
    shuffleOrder.clear();
    if (activePlaylist.empty()) return;
    for (int i = 0; i < static_cast<int>(activePlaylist.size()); ++i)
        if (activePlaylist[static_cast<size_t>(i)]) shuffleOrder.push_back(i);
    const int n = static_cast<int>(shuffleOrder.size());
    auto nameAt = [this](int pos) -> const std::string& {
        return activePlaylist[static_cast<size_t>(shuffleOrder[static_cast<size_t>(pos)])]->name();
    };
    if (n > 1) {
        // Fisher-Yates shuffle: working down from the end, each place swaps with a random one at
        // or before it.
        for (int i = n - 1; i >= 1; --i) {
            const int j = Random::Range(0, i + 1);
            std::swap(shuffleOrder[static_cast<size_t>(i)], shuffleOrder[static_cast<size_t>(j)]);
        }
        auto avoided = [&](int pos) {
            return EqualsIgnoreCase(nameAt(pos), avoidTrackName) || AreTracksSimilar(nameAt(pos), avoidTrackName);
        };
        if (!avoidTrackName.empty() && avoided(0)) {
            int swapWith = -1;
            // First choice is a track that is not similar at all to the one just played.
            for (int k = 1; k < n && swapWith < 0; ++k)
                if (!avoided(k)) swapWith = k;
            // Second choice is merely a different name, such as another song by the same artist.
            // If that fails too, the order stays as shuffled.
            for (int k = 1; k < n && swapWith < 0; ++k)
                if (!EqualsIgnoreCase(nameAt(k), avoidTrackName)) swapWith = k;
            if (swapWith > 0) std::swap(shuffleOrder[0], shuffleOrder[static_cast<size_t>(swapWith)]);
        }
        // When two neighbours are similar, the first later track that differs from the left one is
        // swapped in: A1 A2 B becomes A1 B A2. Place 0 is never moved, which preserves the choice
        // made above. If no such track is left, the neighbours stay together.
        for (int i = 0; i + 1 < n; ++i) {
            if (!AreTracksSimilar(nameAt(i), nameAt(i + 1))) continue;
            for (int j = i + 2; j < n; ++j) {
                if (!AreTracksSimilar(nameAt(i), nameAt(j))) {
                    std::swap(shuffleOrder[static_cast<size_t>(i + 1)], shuffleOrder[static_cast<size_t>(j)]);
                    break;
                }
            }
        }
    }
    // The old step belonged to the old order and could lie beyond the end of the new one.
    currentShuffleStep = 0;
}

// Two tracks are similar if they share the full name, the artist key or one longer title word. "X
// - Fire Night" and "Y - Night Run" match through "Night". An empty name is similar to nothing.
bool QuestWebRadioPlayer::AreTracksSimilar(std::string_view nameA, std::string_view nameB) {
    if (nameA.empty() || nameB.empty()) return false;
    if (EqualsIgnoreCase(nameA, nameB)) return true;
    const std::string artistA = ExtractArtistKey(nameA);
    // The empty check stops two names without a separator from matching because both lack an
    // artist.
    if (!artistA.empty() && EqualsIgnoreCase(artistA, ExtractArtistKey(nameB))) return true;
    const std::string titleA = ExtractTitleKey(nameA);
    const std::string titleB = ExtractTitleKey(nameB);
    const std::vector<std::string_view> wordsB = TitleWords(titleB);
    for (std::string_view a : TitleWords(titleA)) {
        // Words of three code points or fewer are ignored, or a word like "the" would link
        // unrelated titles.
        if (CodePointCount(a) <= 3) continue;
        for (std::string_view b : wordsB)
            if (EqualsIgnoreCase(a, b)) return true;
    }
    return false;
}

// Handles names with the artist on either side of the first separator. Known leading artists are
// checked first, then known trailing ones, and otherwise the front part is taken. Without a
// separator the key is empty.
std::string QuestWebRadioPlayer::ExtractArtistKey(std::string_view name) {
    const std::string clean = FormatCleanTrackTitle(name);
    const size_t sep = clean.find(kSeparator);
    if (sep == std::string::npos || sep == 0) return {};
    const std::string_view front = Trim(std::string_view(clean).substr(0, sep));
    const std::string_view back = Trim(std::string_view(clean).substr(sep + kSeparator.size()));
    if (EqualsIgnoreCase(front, WorkoutTrackSet::LeadingArtist) || StartsWithIgnoreCase(front, WorkoutTrackSet::LeadingBand) ||
        StartsWithIgnoreCase(front, WorkoutTrackSet::LeadingBandPlain))
        return RemoveSlashes(ToUpper(front));
    for (std::string_view artist : WorkoutTrackSet::TrailingArtists)
        if (ContainsIgnoreCase(back, artist)) return ToUpper(artist);
    return ToUpper(front);
}

std::string QuestWebRadioPlayer::ExtractTitleKey(std::string_view name) {
    std::string clean = FormatCleanTrackTitle(name);
    // Splits at the last separator, unlike the artist key: "A - B - C" gives "C". A name without
    // one is returned whole.
    const size_t last = clean.rfind(kSeparator);
    if (last != std::string::npos && last + kSeparator.size() < clean.size())
        return std::string(Trim(std::string_view(clean).substr(last + kSeparator.size())));
    return clean;
}

std::string QuestWebRadioPlayer::FormatCleanTrackTitle(std::string_view name) {
    if (name.empty()) return "Track";
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Removes a two-digit track number: "07 - Run" becomes "Run", while "100 - Run" is kept
    // because its third character is not a space. The length test comes first, so the two index
    // reads are in range and a bare "07 - " is not reduced to nothing.
    if (CodePointCount(name) > 5 && digit(name[0]) && digit(name[1]) && name.substr(2, 3) == kSeparator)
        name.remove_prefix(5);
    return std::string(Trim(name));
}

std::string QuestWebRadioPlayer::FormatShortTrackLabel(std::string_view name) {
    const std::string clean = FormatCleanTrackTitle(name);
    std::string_view text = clean;
    const size_t sep = clean.find(kSeparator);
    if (sep != std::string::npos && sep + kSeparator.size() < clean.size()) {
        const std::string_view front = Trim(text.substr(0, sep));
        const std::string_view back = Trim(text.substr(sep + kSeparator.size()));
        const bool leading = EqualsIgnoreCase(front, WorkoutTrackSet::LeadingArtist) ||
                             EqualsIgnoreCase(front, WorkoutTrackSet::LeadingBand) ||
                             EqualsIgnoreCase(front, WorkoutTrackSet::LeadingBandPlain);
        // Picks the side that is expected to hold the title: the back part after a known leading
        // artist, the front part otherwise.
        text = leading ? back : front;
    }
    // Cut to 11 code points and trimmed again in case the cut falls on a space: "Midnight Runners"
    // is shown as "MIDNIGHT RU" after the note sign.
    if (CodePointCount(text) > 11) text = Trim(TruncateCodePoints(text, 11));
    return "♪ " + ToUpper(text);
}

AudioClip* QuestWebRadioPlayer::ClipAt(int index) const {
    // The range check matters because currentTrackIndex is not changed by a playlist rebuild and
    // may lie beyond a list that has become shorter.
    if (index < 0 || index >= static_cast<int>(activePlaylist.size())) return nullptr;
    return activePlaylist[static_cast<size_t>(index)].get();
}

void QuestWebRadioPlayer::PlayCurrentShuffleTrack() {
    // Covers a queue that was never filled. If it is still empty afterwards there is nothing to
    // play, and the state stays as it was.
    if (shuffleOrder.empty()) BuildRandomShuffleQueue(lastPlayedTrackName);
    if (shuffleOrder.empty()) return;
    if (currentShuffleStep >= static_cast<int>(shuffleOrder.size())) BuildRandomShuffleQueue(lastPlayedTrackName);
    currentTrackIndex = shuffleOrder[static_cast<size_t>(currentShuffleStep)];
    AudioClip* clip = ClipAt(currentTrackIndex);
    if (!clip || !audioSource) return;
    // The next queue uses this name to avoid an immediate repeat.
    lastPlayedTrackName = clip->name();
    Prefs::SetInt(PREF_LAST_TRACK, currentTrackIndex);
    // Starting a track always ends the mute, and it happens before the event so that the label
    // sent is the track and not the muted text.
    isMuted = false;
    audioSource->Stop();
    audioSource->SetClip(clip);
    audioSource->SetVolume(musicVolume);
    audioSource->Play();
    ++tracksStarted_;
    OnStationChanged.Invoke(CurrentStationShortLabel());
}

void QuestWebRadioPlayer::AdvanceToNextRandomTrack() {
    if (activePlaylist.empty()) return;
    ++currentShuffleStep;
    // With three tracks the steps are 0, 1 and 2; at 3 a new order is drawn and the step returns
    // to 0.
    if (currentShuffleStep >= static_cast<int>(shuffleOrder.size())) BuildRandomShuffleQueue(lastPlayedTrackName);
    PlayCurrentShuffleTrack();
}

void QuestWebRadioPlayer::NextStation() {
    // Needed here as well, because with an empty playlist the advance returns early and the labels
    // below would still report the music as off.
    isMuted = false;
    AdvanceToNextRandomTrack();
    if (WatchLink* watch = FindLink<WatchLink>()) watch->ShowWatchBanner("♫ " + CurrentStationShortLabel(), 3.0f);
    if (CoachAvatarLink* coach = CoachAvatarLink::Current())
        coach->ShowCoachCallout(Loc::F("♫ BRANO: {0}", CurrentStationName()), 3.5f);
}

void QuestWebRadioPlayer::SetMusicSourceMode(MusicSourceMode mode, bool playImmediately) {
    sourceMode = static_cast<MusicSourceMode>(std::clamp(static_cast<int>(mode), 0, 2));
    Prefs::SetInt(PREF_MUSIC_SOURCE, static_cast<int>(sourceMode));
    Prefs::Save();
    RebuildActivePlaylistAndShuffle(playImmediately);
}

void QuestWebRadioPlayer::SetVolume(float vol) {
    musicVolume = Mathf::Clamp01(vol);
    // While muted the level is only remembered; it reaches the source when Update runs after the
    // mute ends.
    if (!isMuted && audioSource) audioSource->SetVolume(musicVolume);
}

// Requests overlap instead of adding up: with 3 seconds left, a new request for 1 second changes
// nothing.
void QuestWebRadioPlayer::RequestDucking(float duration) { duckTimer = std::max(duckTimer, duration); }

void QuestWebRadioPlayer::Update() {
    if (duplicate_) return;
    // Unscaled time keeps the fades and the track check running when the game's time scale is
    // zero.
    const float dt = Time::unscaledDeltaTime();
    float target = 1.0f;
    if (duckTimer > 0.0f) {
        duckTimer -= dt;
        target = kDuckFactor;
    }
    // Moves gradually both down and back up. It comes before the mute check, so the fade keeps
    // progressing in silence and is current when the sound returns.
    currentDuckMultiplier = Mathf::MoveTowards(currentDuckMultiplier, target, kDuckRate * dt);
    if (isMuted || !audioSource) return;
    const bool playing = audioSource->isPlaying();
    if (playing) audioSource->SetVolume(currentDuckMultiplier * musicVolume);
    if (activePlaylist.empty()) return;
    checkTimer += dt;
    if (checkTimer >= 1.0f) {
        checkTimer = 0.0f;
        // Without focus a silent source is not taken for a finished track, so the queue does not
        // run on in the background.
        if (!playing && focused_) AdvanceToNextRandomTrack();
    }
}

std::string QuestWebRadioPlayer::CurrentStationShortLabel() const {
    if (isMuted) return Loc::T("♪ MUSICA OFF");
    if (const AudioClip* clip = ClipAt(currentTrackIndex)) return FormatShortTrackLabel(clip->name());
    return "♪ NO TRACK";
}

std::string QuestWebRadioPlayer::CurrentStationName() const {
    if (isMuted) return Loc::T("Musica in Pausa (OFF)");
    if (const AudioClip* clip = ClipAt(currentTrackIndex)) return FormatCleanTrackTitle(clip->name());
    return Loc::T("Nessun Brano");
}

void QuestWebRadioPlayer::ToggleMuteMusic() {
    isMuted = !isMuted;
    if (audioSource) {
        if (isMuted) {
            audioSource->Pause();
        } else if (audioSource->clip()) {
            // Pausing kept the position, so the track resumes where it stopped. If no clip was
            // ever set, the branch below starts one.
            audioSource->UnPause();
        } else {
            PlayCurrentShuffleTrack();
        }
    }
    OnStationChanged.Invoke(CurrentStationShortLabel());
}

// The name becomes part of a path in the cache folder, so separators, control characters,
// malformed UTF-8 and ".." anywhere in it are refused, even in "a..b".
bool QuestWebRadioPlayer::IsPlainFileName(std::string_view name) {
    if (name.empty() || Contains(name, "..") || ValidUtf8(name) != name) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Plain char may be signed; without this cast the bytes of accented letters would be
        // negative, count as below 0x20 and be rejected.
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
    });
}

void QuestWebRadioPlayer::DownloadMonthlyWorkoutTrack(std::string url, std::string trackFileName) {
    if (!IsPlainFileName(trackFileName)) {
        Log::Warning("[QuestWebRadioPlayer] Nome del brano rifiutato: " + ValidUtf8(trackFileName));
        return;
    }
    if (!Http::IsFetchable(url)) {
        Log::Warning("[QuestWebRadioPlayer] Indirizzo del brano rifiutato: " + ValidUtf8(url));
        return;
    }
    StartRoutine(DownloadMonthlyTrackRoutine(std::move(url), std::move(trackFileName)));
}

// Downloads, saves, then loads the clip from the saved file. Each failure logs or ends the routine
// before the playlists are touched. The arguments are taken by value because the coroutine needs
// them after its waits.
Routine QuestWebRadioPlayer::DownloadMonthlyTrackRoutine(std::string url, std::string trackFileName) {
    HttpGetOptions options;
    options.timeoutSeconds = kDownloadTimeoutSeconds;
    options.maxBytes = kMaxDownloadBytes;
    // Held by the routine: ending it (the player's object destroyed) cancels the transfer.
    std::unique_ptr<HttpRequest> request = HttpRequest::Get(url, options);
    HttpRequest* req = request.get();
    co_await WaitUntil([req] { return req->done(); });
    if (!req->response().ok) {
        Log::Warning("[QuestWebRadioPlayer] Download del brano fallito: " + req->response().error);
        co_return;
    }
    // CandidateFolders includes this folder, so a later scan finds the file again, under the same
    // name once the extension is removed.
    const std::filesystem::path path =
        Paths::PersistentDataPath() / cachedMusicSubfolder / (trackFileName + ".mp3");
    std::string error;
    if (!WriteFileAtomic(path, req->response().body, &error)) {
        Log::Warning("[QuestWebRadioPlayer] Brano non salvato: " + error);
        co_return;
    }
    // Frees the downloaded bytes before the clip is loaded, so both are not held in memory
    // together.
    request.reset();
    std::shared_ptr<AudioClipRequest> load = AudioClipLoader::LoadAsync(FileAddress(path.string()), AudioType::MPEG, true);
    const AudioClipRequest* pending = load.get();
    co_await WaitUntil([pending] { return pending->isDone(); });
    if (AudioClip* clip = load->succeeded() ? load->clip() : nullptr) {
        clip->SetName(trackFileName);
        questFolderPlaylist.emplace_back(clip);
        // Adds the track to the shuffle without interrupting the one that is playing. In the
        // in-game-only mode the rebuilt list leaves it out.
        RebuildActivePlaylistAndShuffle(false);
    }
}

} // namespace jv
