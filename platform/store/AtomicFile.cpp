#include "platform/store/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/store/Paths.h"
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

// "<digits>" as a number; nullopt for anything else.
std::optional<unsigned long> Number(std::string_view s) {
    unsigned long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

constexpr std::string_view kTempMark = ".tmp.";

fs::path TempName(const fs::path& path, unsigned n) {
    return path.parent_path() /
           ("." + path.filename().string() + std::string(kTempMark) + std::to_string(::getpid()) + "." + std::to_string(n));
}

// The writer's process id when name is one of our temporary files (".<name>.tmp.<pid>.<n>").
std::optional<pid_t> TempOwner(std::string_view name) {
    if (name.size() < 2 || name[0] != '.') return std::nullopt;
    const size_t mark = name.rfind(kTempMark);
    if (mark == std::string_view::npos || mark < 2) return std::nullopt;
    const std::string_view tail = name.substr(mark + kTempMark.size());
    const size_t dot = tail.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto pid = Number(tail.substr(0, dot));
    if (!pid || *pid == 0 || !Number(tail.substr(dot + 1))) return std::nullopt;
    return static_cast<pid_t>(*pid);
}

// A kill between creating and renaming a temporary file leaves it behind; the next save clears those
// whose writer is gone. Files of a live writer, and anything not of our naming, stay.
void RemoveStaleTemps(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<pid_t> owner = TempOwner(name);
        if (!owner || *owner == ::getpid()) continue;
        if (::kill(*owner, 0) == 0 || errno == EPERM) continue;  // still running
        std::error_code ignored;
        if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
    }
}

} // namespace

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string* error) {
    const fs::path folder = path.parent_path();
    if (!Paths::SavingAllowed(path)) return Fail("saving is off for this run: " + path.string(), error);
    std::error_code ec;
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) return Fail("cannot create folder " + folder.string() + ": " + ec.message(), error);
    }

    // Unique per process and call, so two writers never share a temporary file.
    static std::atomic<unsigned> counter{0};
    const fs::path temp = TempName(path, counter.fetch_add(1));
    RemoveStaleTemps(folder);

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
    // Looked at before it is opened: opening a FIFO for reading waits for a writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(Errno("cannot open", path));
    if (!S_ISREG(st.st_mode))
        return fail((S_ISDIR(st.st_mode) ? "not a file: " : "not a regular file: ") + path.string());
    // Non-blocking as well, should the name be swapped for something else in between.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(Errno("cannot open", path));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::string m = S_ISREG(st.st_mode) ? Errno("cannot read", path) : "not a regular file: " + path.string();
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

bool SetFileAside(const fs::path& file, std::string* error) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec)) && !ec) return true;
    // Copies are numbered in age: ".corrupt" is 1, ".corrupt.N" is N; a new one takes the next number.
    const std::string base = file.filename().string() + ".corrupt";
    std::vector<unsigned long> numbers;
    for (fs::directory_iterator it(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == base) numbers.push_back(1);
        else if (name.size() > base.size() + 1 && name.compare(0, base.size() + 1, base + ".") == 0)
            if (auto n = Number(std::string_view(name).substr(base.size() + 1)); n && *n >= 2) numbers.push_back(*n);
    }
    std::sort(numbers.begin(), numbers.end());
    auto nameOf = [&](unsigned long n) {
        fs::path p = file;
        p += n == 1 ? ".corrupt" : ".corrupt." + std::to_string(n);
        return p;
    };
    const unsigned long next = numbers.empty() ? 1 : numbers.back() + 1;
    const fs::path target = nameOf(next);
    if (::rename(file.c_str(), target.c_str()) != 0 && errno != ENOENT)
        return Fail("cannot keep " + file.string() + " as " + target.filename().string() + ": " + std::strerror(errno),
                    error);
    // The newest copies are the likeliest to matter; the oldest beyond the kept number go.
    const size_t keepOld = kKeptAsideCopies - 1;
    for (size_t i = 0; i + keepOld < numbers.size(); ++i) {
        std::error_code ignored;
        fs::remove(nameOf(numbers[i]), ignored);
    }
    return true;
}

} // namespace jv
