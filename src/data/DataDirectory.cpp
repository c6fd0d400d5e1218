#include "data/DataDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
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
    const std::string probe = clean + "/.write-test-" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write to the data directory " + clean + ": " + std::strerror(errno);
        return std::nullopt;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    if (clean == "/") clean.clear();  // the file names bring their own leading "/"
    return clean;
}
