#include "platform/services/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {
namespace {

std::string systemError(const std::string& what, const std::string& path, int code) {
    return "could not " + what + " " + path + ": " + std::strerror(code);
}

bool writeAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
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
    // The spare beside the file takes the new stream, then the two names swap in one step. A
    // rename over the file would be as safe, but ext4 flushes a freshly written file that
    // replaces another (auto_da_alloc), which costs a quarter of a millisecond per coin; the
    // spare is rewritten in place instead, and after the swap it holds the previous save.
    const std::string spare = path + ".tmp";
    const int fd = ::open(spare.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = systemError("create", spare, errno);
        return false;
    }
    // Overwrite, then cut the old tail: truncating to zero first would trigger the same flush.
    if (!writeAll(fd, bytes) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        error = systemError("write", spare, errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error = systemError("write", spare, errno);
        return false;
    }
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) return true;
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS) {
        error = systemError("replace", path, errno);
        return false;
    }
#endif
    // No file yet, or a file system that cannot swap: a plain rename is just as atomic.
    if (::rename(spare.c_str(), path.c_str()) != 0) {
        error = systemError("replace", path, errno);
        return false;
    }
    return true;
}

std::optional<std::string> keepDamagedCopy(const std::string& path, std::string& error) {
    const std::string base = path + ".corrupt-" + timestamp();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        std::error_code ec;
        if (std::filesystem::copy_file(path, candidate, std::filesystem::copy_options::none, ec)) return candidate;
        if (ec != std::errc::file_exists) {
            error = ec.message();
            return std::nullopt;
        }
    }
    error = "too many damaged copies already";
    return std::nullopt;
}

}  // namespace safefile
