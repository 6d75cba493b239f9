#pragma once
// Whole-file reads and writes for everything the game stores. A write goes to a temporary file in the
// same folder, is flushed to disk and then renamed over the target, so a crash or a full disk leaves
// either the old file or the new one, never half of each.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace jv {

inline constexpr size_t kDefaultMaxReadBytes = size_t{64} * 1024 * 1024;

// Writes bytes to path atomically, creating missing parent folders. On failure the old file (if any)
// is untouched and false is returned; the reason goes to *error when given, else it is logged as a
// warning.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);
bool WriteFileAtomic(const std::filesystem::path& path, std::span<const std::byte> bytes,
                     std::string* error = nullptr);

// Reads a whole file of at most maxBytes. A missing, unreadable or larger file gives nullopt with the
// reason in *error (nothing is logged: the caller knows what the file was for).
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, size_t maxBytes = kDefaultMaxReadBytes,
                                         std::string* error = nullptr);

} // namespace jv
