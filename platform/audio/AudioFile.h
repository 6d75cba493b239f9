#pragma once
// File decoding for the audio classes (libsndfile stays inside AudioFile.cpp).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace jv::audiofile {

struct Info {
    int64_t frames = 0;
    int channels = 0;
    int frequency = 0;
};

// Reads the header only. False with a reason when the file cannot be used.
bool Probe(const std::string& path, Info& info, std::string& error);
// Decodes the whole file into interleaved floats.
bool Decode(const std::string& path, Info& info, std::vector<float>& samples, std::string& error);
// Encodes interleaved floats (-1..1) as Ogg Vorbis at the given quality (0..1), atomically: a temporary
// file beside the target, renamed into place. False with a reason on failure.
bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples, int channels, int frequency,
                    double quality, std::string& error);
// A reader for playing from the file; null when it does not open.
std::unique_ptr<PcmStream> OpenStream(const std::string& path);

// "file:///a/b" and "file://" + path become plain paths; other text is returned as it is.
std::string PathFromAddress(const std::string& address);
// File name without folder and extension.
std::string BaseName(const std::string& path);

} // namespace jv::audiofile
