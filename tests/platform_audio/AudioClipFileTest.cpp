/*
 * Writes short tones and junk files into the fixture's data directory, then loads them back
 * through AudioClipLoader one by one, asynchronously and by folder. The blocking calls return the
 * clip or null at once, while an async request completes only when frames run or
 * FinishPendingLoads is called, so tests do one of these before reading it. Clips are checked for
 * length, format and identity, and the last test also plays one and measures the sound heard.
 */
#include <sndfile.h>

#include <fstream>

#include "platform/audio/AudioLoader.h"
#include "platform/text/Log.h"
#include "tests/platform_audio/AudioTestSupport.h"

namespace jv::test {
namespace {

// Writes a 440 Hz tone with libsndfile; false when this build of the library cannot write the format.
bool WriteTone(const std::filesystem::path& path, int format, float seconds, int channels = 1, int rate = 44100) {
    // In write mode libsndfile takes the rate, channel count and format from this struct, so it
    // must be filled before sf_open.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<float> mono = Sine(440.0f, seconds, 0.5f, rate);
    std::vector<float> frames;
    // Repeats each mono value once per channel, giving the interleaved layout that libsndfile
    // expects.
    for (float v : mono)
        for (int c = 0; c < channels; ++c) frames.push_back(v);
    // Counts are in frames, not single values: 0.25 s of stereo is 11025 frames from 22050 floats.
    sf_count_t n = sf_writef_float(f, frames.data(), static_cast<sf_count_t>(mono.size()));
    // Closing finishes the file, so it must happen before a caller loads it.
    sf_close(f);
    return n == static_cast<sf_count_t>(mono.size());
}

// The temporary stream closes at the end of the statement, so the bytes are on disk on return.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

using AudioFiles = AudioTest;

TEST_F(AudioFiles, FilesLoadWithTheirLength) {
    struct Case {
        const char* file;
        int format;
        int channels;
        float seconds;
        bool exactFrames; // compressed formats may pad their last frame
    } cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1.5f, true},
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 0.25f, true},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 1.5f, true},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 1.5f, false},
    };
    for (const Case& c : cases) {
        auto path = dataDir.path() / c.file;
        // A format that can't be written fails the test but doesn't stop the remaining cases.
        if (!WriteTone(path, c.format, c.seconds, c.channels)) {
            ADD_FAILURE() << "cannot write " << c.file;
            continue;
        }
        // The same path is loaded in both modes, and each clip must report the mode asked for.
        for (bool stream : {false, true}) {
            AudioClip* clip = AudioClipLoader::Load(path.string(), stream);
            ASSERT_NE(clip, nullptr) << c.file;
            EXPECT_EQ(clip->name(), path.stem().string());
            EXPECT_EQ(clip->channels(), c.channels);
            EXPECT_EQ(clip->frequency(), 44100);
            EXPECT_EQ(clip->streamed(), stream);
            // 1.5 s must give exactly 66150 samples; the MP3 is held only to the 0.06 s tolerance
            // below.
            if (c.exactFrames) {
                EXPECT_EQ(clip->samples(), static_cast<int>(c.seconds * 44100.0f)) << c.file;
            }
            EXPECT_NEAR(clip->length(), c.seconds, 0.06f) << c.file;
        }
    }
}

TEST_F(AudioFiles, AsyncLoadIsTakenOverOnTheMainLoop) {
    auto good = dataDir.path() / "tone.ogg";
    ASSERT_TRUE(WriteTone(good, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1.0f));
    AudioClip* fromCallback = nullptr;
    auto req = AudioClipLoader::LoadAsync("file://" + good.string(), AudioType::OGGVORBIS, false,
                                          [&](AudioClip* c) { fromCallback = c; });
    // Holds however fast the decoding is, because no frame has run yet to complete the request.
    EXPECT_FALSE(req->isDone());
    // Sleeping gives the load time and each frame lets it complete; the bound of 500 rounds keeps
    // a stuck load from hanging the test.
    for (int i = 0; i < 500 && !req->isDone(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Frames(1);
    }
    ASSERT_TRUE(req->succeeded());
    EXPECT_EQ(req->clip(), fromCallback);
    EXPECT_EQ(req->clip()->samples(), 44100);
}

TEST_F(AudioFiles, BadFilesGiveNoClipAndAWarning) {
    WriteBytes(dataDir.path() / "corrupt.wav", "RIFF\x10\x00\x00\x00WAVEfmt garbage that is not audio");
    WriteBytes(dataDir.path() / "empty.ogg", "");
    const char* names[] = {"corrupt.wav", "empty.ogg", "missing.mp3"};
    for (const char* name : names) {
        auto path = (dataDir.path() / name).string();
        LogCapture log;
        EXPECT_EQ(AudioClipLoader::Load(path), nullptr) << name;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, path)) << name;
        // Without this, the warning from the blocking load would satisfy the async check below.
        log.Clear();
        auto req = AudioClipLoader::LoadAsync(path, AudioType::Unknown, true);
        AudioClipLoader::FinishPendingLoads();
        EXPECT_TRUE(req->isDone());
        EXPECT_FALSE(req->succeeded());
        EXPECT_EQ(req->clip(), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, path)) << name;
    }
}

TEST_F(AudioFiles, FolderLoadsInPathOrderOnce) {
    auto root = dataDir.path() / "Babble";
    std::filesystem::create_directories(root / "sub");
    // Written out of order on purpose: a_strong must still come before b_small in the result.
    for (const char* n : {"b_small.wav", "a_strong.ogg", "sub/c.wav"})
        ASSERT_TRUE(WriteTone(root / n, std::string(n).ends_with(".ogg") ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS)
                                                                         : (SF_FORMAT_WAV | SF_FORMAT_PCM_16),
                              0.1f));
    WriteBytes(root / "notes.txt", "not audio");
    WriteBytes(root / "broken.wav", "nope");

    auto top = AudioClipLoader::LoadAllFromFolder(root.string());
    // Neither the text file, the broken one nor the clip in the subfolder counts here.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]->name(), "a_strong");
    EXPECT_EQ(top[1]->name(), "b_small");
    auto all = AudioClipLoader::LoadAllFromFolder(root.string(), true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2]->name(), "c");
    EXPECT_EQ(all[0].get(), top[0].get()); // the same clips, not loaded again
    EXPECT_TRUE(AudioClipLoader::LoadAllFromFolder((root / "none").string()).empty());
}

TEST_F(AudioFiles, StreamedClipPlaysFromItsFile) {
    auto path = dataDir.path() / "track.ogg";
    ASSERT_TRUE(WriteTone(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.8f));
    auto req = AudioClipLoader::LoadAsync(path.string(), AudioType::OGGVORBIS, true);
    AudioClipLoader::FinishPendingLoads();
    ASSERT_TRUE(req->succeeded());
    ASSERT_TRUE(req->clip()->streamed());
    AudioSource* s = MakeSource(req->clip());
    // Without looping, the 0.8 s track has ended once 0.6 s and then 0.4 s have been heard.
    s->SetLoop(false);
    s->Play();
    auto out = Listen(0.6f);
    EXPECT_NEAR(ZeroCrossingHz(out, 44100), 440.0f, 1.0f);
    // The level matches the 0.5 amplitude that WriteTone gives its sine.
    EXPECT_NEAR(SineLevel(out), 0.5f, 0.03f);
    EXPECT_NEAR(s->time(), 0.6f, 0.05f);
    Listen(0.4f);
    EXPECT_FALSE(s->isPlaying());
}

} // namespace
} // namespace jv::test
