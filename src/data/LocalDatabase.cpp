/*
 * Reads a whole regular file into memory, replaces a file by writing a temporary sibling and
 * renaming it over the target, and copies a damaged file under an unused name. Failures come back
 * through the return value with a reason in error, except that a missing file is a status of its
 * own with no text. The functions are independent; the only state kept between calls is the
 * counter that tells temporary names apart.
 */
#include "data/LocalDatabase.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recordfile {
namespace {

std::string systemError(const std::string& what, const std::string& path, int code) {
    return "could not " + what + " " + path + ": " + std::strerror(code);
}

// Loops because write may accept only part of the data. On false, errno holds the cause; a write
// of zero bytes sets none, so EIO stands in for it.
bool writeAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

ReadStatus readWhole(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadStatus::Missing;
        error = systemError("open", path, errno);
        return ReadStatus::Failed;
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return ReadStatus::Failed;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxFileSize) {
        ::close(fd);
        error = "file of " + std::to_string(info.st_size) + " bytes is too large to be a save";
        return ReadStatus::Failed;
    }
    // Sized from fstat, so a file that grows during the read is cut at the size first seen; one
    // that shrinks is trimmed to what arrived.
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = systemError("read", path, errno);
            ::close(fd);
            return ReadStatus::Failed;
        }
        if (n == 0) break;  // shrank while we read; take what is there
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    ::close(fd);
    return ReadStatus::Read;
}

bool replace(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    static std::atomic<unsigned> counter{0};
    // Process id plus counter keeps names apart between processes and between calls. Staying
    // beside the target keeps the rename within one directory.
    const std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = systemError("create", temp, errno);
        return false;
    }
    if (!writeAll(fd, bytes)) {
        // The message is built before close and unlink, since either may change errno.
        error = systemError("write", temp, errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // close can report a write error that was delayed until now, so the target is not touched
    // until it succeeds.
    if (::close(fd) != 0) {
        error = systemError("write", temp, errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename swaps the name in one step: whoever opens path finds the old file or the new one,
    // not a half-written mix.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = systemError("replace", path, errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> keepDamagedCopy(const std::string& path, std::string& error) {
    const std::string base = path + ".corrupt-" + timestamp();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The timestamp counts whole seconds, so copies made within one second collide and take
        // suffixes -1 to -99.
        const std::string candidate = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        std::error_code ec;
        if (std::filesystem::copy_file(path, candidate, std::filesystem::copy_options::none, ec)) return candidate;
        // Only a taken name is worth another attempt; any other error would just repeat.
        if (ec != std::errc::file_exists) {
            error = ec.message();
            return std::nullopt;
        }
    }
    error = "too many damaged copies already";
    return std::nullopt;
}

}  // namespace recordfile
