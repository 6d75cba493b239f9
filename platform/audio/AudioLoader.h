#pragma once
// Loading clips from MP3, OGG Vorbis and WAV files: asynchronously (decoded on a worker thread, the clip made on
// the main loop), synchronously, or a whole resources folder at once. A bad or missing file gives no clip and a
// logged warning.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace jv {

enum class AudioType { Unknown, MPEG, OGGVORBIS, WAV };

// ".mp3", ".ogg" and ".wav" in any letter case; Unknown for anything else.
AudioType AudioTypeFromPath(std::string_view path);

// One asynchronous load. Poll isDone() each frame or wait on it in a routine:
//   co_await WaitUntil([req] { return req->isDone(); });
class AudioClipRequest {
public:
    bool isDone() const { return done_; }
    // The clip once done and loaded; null on failure or after the clip was destroyed.
    AudioClip* clip() const { return clip_.get(); }
    bool succeeded() const { return done_ && error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    friend class AudioSystem;
    std::string path_;
    std::string error_;
    Ref<AudioClip> clip_;
    bool done_ = false;
};

class AudioClipLoader {
public:
    // Starts loading a file (a path or a "file://" address). With stream set the clip plays from the file and
    // only its header is read now; otherwise the whole file is decoded. The type is a hint: the content decides.
    // `done` runs on the main loop when the request finishes, with the clip or null.
    static std::shared_ptr<AudioClipRequest> LoadAsync(std::string path, AudioType type = AudioType::Unknown,
                                                       bool stream = false,
                                                       std::function<void(AudioClip*)> done = {});
    // Loads at once on the calling thread; null (with a warning) on failure. The clip is named after the file.
    static AudioClip* Load(std::string_view path, bool stream = false);
    // Every clip of a folder (and its subfolders when recursive), ordered by path, decoded in full. Each file
    // is loaded once per engine: asking again gives the same clips. Files that do not decode are skipped with
    // a warning.
    static std::vector<Ref<AudioClip>> LoadAllFromFolder(std::string_view folder, bool recursive = false);
    // Blocks until every pending asynchronous load has finished and been taken over (tests, headless start-up).
    static void FinishPendingLoads();
};

} // namespace jv
