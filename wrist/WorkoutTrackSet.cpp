/*
 * Turns the track table into clips from the resources folder; a track that cannot be loaded is
 * skipped, so a clip's position in the result need not be its position in the table.
 */
#include "wrist/WorkoutTrackSet.h"

#include "platform/audio/AudioLoader.h"
#include "platform/store/Paths.h"
#include "platform/text/Log.h"

namespace jv {

std::filesystem::path WorkoutTrackSet::Folder() { return Paths::ResourcesPath() / "WorkoutTracks"; }

std::vector<Ref<AudioClip>> WorkoutTrackSet::LoadClips() {
    std::vector<Ref<AudioClip>> clips;
    const std::filesystem::path folder = Folder();
    for (const Track& t : Tracks) {
        const std::filesystem::path path = folder / t.file;
        std::error_code ec;
        // With the error code passed in, a file system error counts as a missing file instead of
        // throwing.
        if (!std::filesystem::is_regular_file(path, ec)) {
            Log::Warning("[QuestWebRadioPlayer] Brano del gioco mancante: " + path.string());
            continue;
        }
        AudioClip* clip = AudioClipLoader::Load(path.string(), true);
        if (!clip) continue; // the loader has warned
        clip->SetName(std::string(t.name));
        clips.emplace_back(clip);
    }
    return clips;
}

} // namespace jv
