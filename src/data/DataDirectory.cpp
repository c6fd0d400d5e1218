#include "data/DataDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether files can be made in dir. An unnamed file proves it and can never be left behind; where
// the file system has none, the access check stands in.
bool writable(const std::string& dir, int& code) {
    const int fd = ::open(dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    code = errno;
    if (code != EOPNOTSUPP && code != EISDIR && code != EINVAL) return false;
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
    code = errno;
    return false;
}

// Probe files that older builds could leave behind when stopped at the wrong moment.
void removeOldProbes(const std::string& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".write-test-") && entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
    }
}

// Why an existing save file cannot be read, or nothing.
std::optional<std::string> unreadableSave(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;  // missing: made fresh
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;  // a dangling link: made fresh
        return "cannot read the save file " + path + ": " + std::strerror(errno) +
               "; give the game read and write access to it, or move it away";
    }
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (regular) return std::nullopt;
    const char* what = S_ISDIR(info.st_mode) ? "a folder" : S_ISFIFO(info.st_mode) ? "a FIFO" : "not a regular file";
    return "cannot read the save file " + path + ": it is " + std::string(what) + "; move it away";
}

}  // namespace

std::string chooseDataDirectory(const std::string& dataDirFlag) {
    if (!dataDirFlag.empty()) return dataDirFlag;
    // The XDG rule ignores a relative value.
    const std::string xdg = environment("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return xdg + "/ringhop";
    const std::string home = environment("HOME");
    if (!home.empty()) return home + "/.local/share/ringhop";
    return {};
}

std::optional<std::string> ensureDataDirectory(const std::string& dir, std::string& error) {
    if (dir.empty()) {
        error = "no data directory: HOME is not set; pass --data-dir DIR";
        return std::nullopt;
    }
    std::string clean = dir;
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    std::error_code ec;
    std::filesystem::create_directories(clean, ec);
    if (ec || !std::filesystem::is_directory(clean, ec)) {
        error = "cannot use " + clean + " as the data directory: " + (ec ? ec.message() : "not a directory");
        return std::nullopt;
    }
    int code = 0;
    if (!writable(clean, code)) {
        error = "cannot write to the data directory " + clean + ": " + std::strerror(code);
        return std::nullopt;
    }
    removeOldProbes(clean);
    if (clean == "/") clean.clear();  // the file names bring their own leading "/"
    for (std::string_view name : kSaveFileNames) {
        if (auto problem = unreadableSave(clean + std::string(name))) {
            error = *problem;
            return std::nullopt;
        }
    }
    return clean;
}

DataDirectoryLock::~DataDirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the hold
}

DataDirectoryLock::DataDirectoryLock(DataDirectoryLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DataDirectoryLock& DataDirectoryLock::operator=(DataDirectoryLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::optional<DataDirectoryLock> DataDirectoryLock::take(const std::string& dir, Mode mode, bool& busy) {
    busy = false;
    const int fd = ::open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
#ifndef __EMSCRIPTEN__
    if (::flock(fd, (mode == Mode::Alone ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
        ::close(fd);
        return std::nullopt;
    }
#else
    static_cast<void>(mode);  // one tab, one game: nothing to share the folder with
#endif
    DataDirectoryLock lock;
    lock.fd_ = fd;
    return lock;
}
