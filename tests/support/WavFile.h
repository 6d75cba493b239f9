#pragma once
// A mono PCM16 WAV written by tests: `frames` samples of a quiet tone, for the folders that clips load from.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace jv::test {

inline void WriteWav(const std::filesystem::path& path, int frames) {
    std::filesystem::create_directories(path.parent_path());
    auto u32 = [](std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
    std::string b = "RIFF";
    u32(b, 36 + frames * 2);
    b += "WAVEfmt ";
    u32(b, 16);
    u16(b, 1);
    u16(b, 1);
    u32(b, 44100);
    u32(b, 44100 * 2);
    u16(b, 2);
    u16(b, 16);
    b += "data";
    u32(b, static_cast<uint32_t>(frames * 2));
    for (int i = 0; i < frames; ++i) u16(b, static_cast<uint16_t>(static_cast<int16_t>(1000.0 * std::sin(i * 0.1))));
    std::ofstream(path, std::ios::binary) << b;
}

} // namespace jv::test
