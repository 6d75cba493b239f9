#include "platform/store/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text/Log.h"

namespace jv {
namespace fs = std::filesystem;

namespace {

std::string Errno(std::string_view what, const fs::path& p) {
    return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

bool Fail(std::string message, std::string* error) {
    if (error) {
        *error = std::move(message);
    } else {
        Log::Warning("[Store] " + message);
    }
    return false;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The rename is only durable once the folder entry itself reaches the disk; best effort.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string* error) {
    const fs::path folder = path.parent_path();
    std::error_code ec;
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) return Fail("cannot create folder " + folder.string() + ": " + ec.message(), error);
    }

    // Unique per process and call, so two writers never share a temporary file.
    static std::atomic<unsigned> counter{0};
    fs::path temp = folder / ("." + path.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
                              std::to_string(counter.fetch_add(1)));

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(Errno("cannot create", temp), error);

    std::string message;
    if (!WriteAll(fd, bytes.data(), bytes.size())) {
        message = Errno("cannot write", temp);
    } else if (::fsync(fd) != 0) {
        message = Errno("cannot flush", temp);
    }
    if (::close(fd) != 0 && message.empty()) message = Errno("cannot close", temp);
    if (message.empty() && ::rename(temp.c_str(), path.c_str()) != 0) message = Errno("cannot replace", path);
    if (!message.empty()) {
        ::unlink(temp.c_str());
        return Fail(std::move(message), error);
    }
    SyncFolder(folder);
    return true;
}

bool WriteFileAtomic(const fs::path& path, std::span<const std::byte> bytes, std::string* error) {
    return WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::optional<std::string> ReadFileBytes(const fs::path& path, size_t maxBytes, std::string* error) {
    auto fail = [&](std::string message) -> std::optional<std::string> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(Errno("cannot open", path));

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::string m = S_ISDIR(st.st_mode) ? "not a file: " + path.string() : Errno("cannot read", path);
        ::close(fd);
        return fail(std::move(m));
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail("file too large: " + path.string() + " (" + std::to_string(st.st_size) + " bytes)");
    }

    // Read up to one byte past the limit so a file that grew after fstat is still caught.
    std::string out;
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    std::string message;
    for (;;) {
        if (got == out.size()) {
            if (out.size() > maxBytes) break;
            out.resize(std::min(maxBytes + 1, std::max<size_t>(out.size() * 2, 4096)));
        }
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            message = Errno("cannot read", path);
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!message.empty()) return fail(std::move(message));
    if (got > maxBytes) return fail("file too large: " + path.string());
    out.resize(got);
    return out;
}

} // namespace jv
