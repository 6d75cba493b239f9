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

// Writes bytes to path atomically, creating missing parent folders. Temporary files of this naming
// left in the folder by a process that died mid-write are removed. Refused while the persistent data
// folder is closed to saving (see Paths::ClaimDataFolder) and path lies in it. On failure the old file (if any)
// is untouched and false is returned; the reason goes to *error when given, else it is logged as a
// warning.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);
bool WriteFileAtomic(const std::filesystem::path& path, std::span<const std::byte> bytes,
                     std::string* error = nullptr);

// Moves an unreadable file out of the way before it is replaced: to "<name>.corrupt", or the next
// "<name>.corrupt.N" when older copies exist. The newest kKeptAsideCopies copies are kept, the oldest
// beyond them removed. True when the file is gone from its place (or was never there).
inline constexpr int kKeptAsideCopies = 10;
bool SetFileAside(const std::filesystem::path& file, std::string* error = nullptr);

// Reads a whole file of at most maxBytes. Anything but a regular file (a folder, a FIFO, a device) is
// refused before it is opened, so a read never blocks. A missing, unreadable or larger file gives nullopt with the
// reason in *error (nothing is logged: the caller knows what the file was for).
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, size_t maxBytes = kDefaultMaxReadBytes,
                                         std::string* error = nullptr);

} // namespace jv
