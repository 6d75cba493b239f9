/*
 * Reads and writes sound files through libsndfile. Probe, Decode and OpenStream all go through
 * Open, which checks the header limits before any sample buffer is allocated. Open's caller owns
 * the returned handle: Probe and Decode close it themselves, while OpenStream passes it to a
 * FileStream that closes it on destruction. WriteOggVorbis works apart from these.
 */
#include "platform/audio/AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>

namespace jv::audiofile {
namespace {

// Rejects what we cannot play before anything is allocated for it.
bool CheckInfo(const SF_INFO& sf, std::string& error) {
    if (sf.channels < 1 || sf.channels > 8) {
        error = "unsupported channel count";
        return false;
    }
    if (sf.samplerate < 1000 || sf.samplerate > 384000) {
        error = "unsupported sample rate";
        return false;
    }
    if (sf.frames <= 0) {
        error = "no audio frames";
        return false;
    }
    return true;
}

SNDFILE* Open(const std::string& path, SF_INFO& sf, std::string& error) {
    // libsndfile expects a zeroed format field when it opens a file for reading.
    sf = SF_INFO{};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "file not found";
        return nullptr;
    }
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &sf);
    if (!f) {
        // sf_strerror(nullptr) reads a shared buffer; the numbered message is safe from the worker thread.
        error = sf_error_number(sf_error(nullptr));
        return nullptr;
    }
    if (!CheckInfo(sf, error)) {
        // Closed here because a null result leaves the caller nothing to close.
        sf_close(f);
        return nullptr;
    }
    return f;
}

class FileStream final : public PcmStream {
public:
    FileStream(SNDFILE* f, const SF_INFO& sf) : file_(f), info_(sf) {}
    ~FileStream() override { sf_close(file_); }
    int channels() const override { return info_.channels; }
    int frequency() const override { return info_.samplerate; }
    int64_t frames() const override { return info_.frames; }
    int64_t Read(float* out, int64_t frames) override {
        // Counts frames, not floats, so out needs room for frames x channels values.
        sf_count_t n = sf_readf_float(file_, out, frames);
        return n > 0 ? n : 0;
    }
    bool Seek(int64_t frame) override { return sf_seek(file_, frame, SEEK_SET) >= 0; }

private:
    SNDFILE* file_;
    SF_INFO info_;
};

} // namespace

bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples, int channels, int frequency,
                    double quality, std::string& error) {
    if (channels < 1 || frequency < 1000 || samples.empty() || samples.size() % static_cast<size_t>(channels)) {
        error = "no audio to write";
        return false;
    }
    // Beside the target, so the rename stays within one file system and readers never see a
    // half-written file.
    const std::string temp = path + ".part";
    SF_INFO sf{};
    sf.channels = channels;
    sf.samplerate = frequency;
    sf.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(temp.c_str(), SFM_WRITE, &sf);
    if (!f) {
        error = sf_error_number(sf_error(nullptr));
        return false;
    }
    // Must come before the first write; the encoder's quality is fixed after that.
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels));
    // In blocks: the Vorbis encoder takes a bounded buffer per call.
    constexpr sf_count_t kBlock = 4096;
    bool written = true;
    for (sf_count_t at = 0; written && at < frames; at += kBlock) {
        // The last block is shorter: 10000 frames go out as 4096, 4096 and 1808.
        const sf_count_t n = std::min(kBlock, frames - at);
        written = sf_writef_float(f, samples.data() + at * channels, n) == n;
    }
    // The message is read before sf_close, which frees the handle it comes from.
    if (!written) error = sf_strerror(f);
    sf_close(f);
    std::error_code ec;
    // Only after sf_close, which flushes the end of the stream to disk.
    if (written) std::filesystem::rename(temp, path, ec);
    if (!written || ec) {
        // Take the message first, since remove overwrites ec.
        if (ec) error = ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool Probe(const std::string& path, Info& info, std::string& error) {
    SF_INFO sf;
    SNDFILE* f = Open(path, sf, error);
    if (!f) return false;
    info = {sf.frames, sf.channels, sf.samplerate};
    sf_close(f);
    return true;
}

bool Decode(const std::string& path, Info& info, std::vector<float>& samples, std::string& error) {
    SF_INFO sf;
    SNDFILE* f = Open(path, sf, error);
    if (!f) return false;
    // An hour of 8-channel audio at most: a header claiming more is a broken file, not a clip.
    constexpr int64_t kMaxSamples = int64_t(3600) * 48000 * 8;
    // The limit counts samples, not time, so stereo at 48 kHz may run four hours.
    if (sf.frames * sf.channels > kMaxSamples) {
        sf_close(f);
        error = "file too long";
        return false;
    }
    samples.assign(static_cast<size_t>(sf.frames * sf.channels), 0.0f);
    sf_count_t got = sf_readf_float(f, samples.data(), sf.frames);
    sf_close(f);
    if (got <= 0) {
        error = "no audio data";
        return false;
    }
    // Compressed formats may report an estimate; keep what was actually decoded.
    samples.resize(static_cast<size_t>(got * sf.channels));
    // The frame count is the decoded one, to match samples: if the header claims 1000 stereo
    // frames and 990 decode, info says 990 and samples holds 1980 floats.
    info = {got, sf.channels, sf.samplerate};
    return true;
}

std::unique_ptr<PcmStream> OpenStream(const std::string& path) {
    SF_INFO sf;
    std::string error;
    SNDFILE* f = Open(path, sf, error);
    if (!f) return nullptr;
    return std::make_unique<FileStream>(f, sf);
}

std::string PathFromAddress(const std::string& address) {
    constexpr std::string_view kScheme = "file://";
    if (address.rfind(kScheme, 0) != 0) return address;
    std::string rest = address.substr(kScheme.size());
    // "file:///C:/x" carries a drive path after the third slash.
    if (rest.size() >= 3 && rest[0] == '/' && rest[2] == ':') rest.erase(0, 1);
    return rest;
}

std::string BaseName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

} // namespace jv::audiofile
