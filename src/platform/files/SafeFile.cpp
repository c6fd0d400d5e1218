/*
 * Puts whole files on disk by way of a fresh copy, reads them back under a size limit, and keeps a
 * few dated copies beside them. Saving goes through a Disk in a strict order: data flushed, then
 * names changed, then the folder flushed. A failing step leaves its cause in errno until it is
 * turned into text, so calls that could disturb errno in between need it saved first. Dated copies
 * share one name pattern, which freeDatedName builds and keepNewest takes apart, so the two must
 * change together.
 */
#include "platform/files/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace safefile {
namespace {

// Takes the error code as an argument, so a caller can save errno before clean-up calls overwrite
// it.
std::string systemError(const std::string& what, const std::string& path, int code) {
    return "could not " + what + " " + path + ": " + std::strerror(code);
}

// "saves/a.dat" gives "saves", "/a.dat" gives "/", and a bare "a.dat" gives ".", so the result can
// be opened as a folder in each case.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string kindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Zero-padded and always 15 characters long, so comparing two stamps as text compares their times;
// keepNewest cuts names at that length.
std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

class SystemDisk final : public Disk {
public:
    int create(const std::string& path) override {
        // The old name must go first, since O_EXCL below refuses one that exists. A link is
        // removed itself, not what it points to; ENOENT only means there was nothing to clear.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    }

    bool write(int handle, std::span<const uint8_t> bytes) override {
        // The system may take fewer bytes than offered: if 600 of 1000 are taken, the next turn
        // offers the remaining 400. An empty span writes nothing and succeeds.
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that returns 0 sets no errno, so one is supplied for the caller to
                // report.
                if (n == 0) errno = EIO;
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Covers the file's bytes and the size needed to read them back, but not its name in the
    // folder; syncFolder does that.
    bool syncData(int handle) override { return ::fdatasync(handle) == 0; }
    bool close(int handle) override { return ::close(handle) == 0; }

    bool exchange([[maybe_unused]] const std::string& from, [[maybe_unused]] const std::string& to) override {
#ifdef RENAME_EXCHANGE
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
#else
        // Sends replace down its plain-rename branch, as a file system without the swap would.
        errno = ENOSYS;
        return false;
#endif
    }

    bool rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }

    bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

    bool syncFolder(const std::string& folder) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = ::fsync(fd) == 0;
        ::close(fd);
        return ok;
    }

    Kind kind(const std::string& path) override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            // A dangling link is a name to be replaced, like a file.
            if (errno == ENOENT) return ::lstat(path.c_str(), &info) == 0 ? Kind::Regular : Kind::Missing;
            // Other failures, such as a folder that may not be searched, are not taken for a
            // missing file: replace then refuses the path and freeDatedName passes the name over.
            return Kind::Other;
        }
        if (S_ISREG(info.st_mode)) return Kind::Regular;
        return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
    }

    ReadStatus read(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, size_t maxSize) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            // A missing file is an ordinary answer, so error is left untouched.
            if (errno == ENOENT) return ReadStatus::Missing;
            error = systemError("open", path, errno);
            return ReadStatus::Unreadable;
        }
        struct stat info {};
        // Examines the opened file rather than the path, so the checks below hold for the very
        // file that is read, even if the name is changed meanwhile.
        if (::fstat(fd, &info) != 0) {
            error = systemError("examine", path, errno);
            ::close(fd);
            return ReadStatus::Unreadable;
        }
        if (!S_ISREG(info.st_mode)) {
            ::close(fd);
            error = path + " is " + kindName(info.st_mode) + ", not a file";
            return ReadStatus::Unreadable;
        }
        // Checked before the buffer is sized, so an oversized file costs no memory. A file of
        // exactly maxSize bytes is still read.
        if (static_cast<uint64_t>(info.st_size) > maxSize) {
            ::close(fd);
            error = "file of " + std::to_string(info.st_size) + " bytes is larger than the " + std::to_string(maxSize) +
                    " bytes it may be";
            return ReadStatus::Failed;
        }
        // The size is fixed here: bytes appended after this point are not read. The contents count
        // only when Read is returned, as an error midway leaves the buffer partly filled.
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = systemError("read", path, errno);
                ::close(fd);
                return ReadStatus::Unreadable;
            }
            if (n == 0) break;  // shrank while we read; take what is there
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
        ::close(fd);
        return ReadStatus::Read;
    }

    std::vector<std::string> list(const std::string& folder) override {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        // A folder that cannot be opened looks like an empty one, so keepNewest then removes
        // nothing.
        if (dir == nullptr) return names;
        while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
        ::closedir(dir);
        return names;
    }
};

}  // namespace

Disk& systemDisk() {
    static SystemDisk disk;
    return disk;
}

ReadStatus readWhole(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, size_t maxSize) {
    return systemDisk().read(path, bytes, error, maxSize);
}

std::string sparePath(const std::string& path) { return path + ".tmp"; }

// The spare is made only when the swap works. On a first save there is nothing to keep, and where
// the file system cannot swap, the plain rename drops the previous file and leaves any older spare
// as it was.
bool replace(const std::string& path, std::span<const uint8_t> bytes, std::string& error, Disk& disk) {
    const Kind present = disk.kind(path);
    if (present == Kind::Folder || present == Kind::Other) {
        error = "cannot save " + path + ": it is " + (present == Kind::Folder ? "a folder" : "not a regular file");
        // No system call failed here, so errno is set by hand to keep the promise that it tells
        // the cause.
        errno = present == Kind::Folder ? EISDIR : EINVAL;
        return false;
    }
    const std::string fresh = path + ".new";
    // Says why, clears up the fresh copy, and leaves errno as the failing step set it.
    const auto fail = [&](const std::string& what, const std::string& where, bool removeFresh) {
        // Saved because removing the fresh copy may change errno.
        const int cause = errno;
        error = systemError(what, where, cause);
        if (removeFresh) disk.remove(fresh);
        errno = cause;
        return false;
    };
    const int handle = disk.create(fresh);
    if (handle < 0) return fail("create", fresh, false);
    if (!disk.write(handle, bytes) || !disk.syncData(handle)) {
        // Closing may change errno, and fail reads it, so the cause of the failed write is put
        // back after the close.
        const int cause = errno;
        disk.close(handle);
        errno = cause;
        return fail("write", fresh, true);
    }
    // Some file systems report a write error only on close, so a failure here counts as a failed
    // write and path is left alone.
    if (!disk.close(handle)) return fail("write", fresh, true);
    // The new bytes are on the disk before any name points at them, so no order in which the
    // renames reach the disk can leave path empty.
    if (disk.exchange(fresh, path)) {
        // The previous save becomes the spare; without a place for it, it simply goes.
        if (!disk.rename(fresh, sparePath(path))) disk.remove(fresh);
    } else if (errno == ENOENT || errno == EINVAL || errno == ENOSYS) {
        // No file yet, or a file system that cannot swap: a plain rename is just as safe.
        if (!disk.rename(fresh, path)) return fail("replace", path, true);
    } else {
        return fail("replace", path, true);
    }
    // By now path already names the new bytes; a failure means only that the renames may not
    // outlast a power cut. The fresh name has been used up, so there is nothing to remove.
    if (!disk.syncFolder(folderOf(path))) return fail("flush the folder of", path, false);
    return true;
}

namespace {

// A name "<path><tag>YYYYMMDD-HHMMSS" that nothing holds yet and that sorts after every copy
// made this second ("-1", "-2", ... after the bare stamp), even after older ones were removed.
std::optional<std::string> freeDatedName(const std::string& path, const std::string& tag, Disk& disk) {
    const std::string base = path + tag + timestamp();
    const std::string baseName = nameOf(base);
    // The first suffix to try, where 0 stands for the bare stamp. If the bare name and "-1" exist,
    // it ends at 2; if only "-4" is left, it ends at 5, so gaps are not filled again.
    long next = 0;
    for (const std::string& name : disk.list(folderOf(path))) {
        if (!name.starts_with(baseName)) continue;
        const std::string_view rest = std::string_view(name).substr(baseName.size());
        if (rest.empty()) {
            next = std::max(next, 1L);
        } else if (rest.size() > 1 && rest[0] == '-' &&
                   rest.find_first_not_of("0123456789", 1) == std::string_view::npos) {
            next = std::max(next, std::atol(std::string(rest.substr(1)).c_str()) + 1);
        }
    }
    // The names are still tested one by one, since the listing may have come back empty; after 100
    // taken names it gives up.
    for (long attempt = next; attempt < next + 100; ++attempt) {
        const std::string candidate = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        if (disk.kind(candidate) == Kind::Missing) return candidate;
    }
    return std::nullopt;
}

// Removes all but the newest kKeptCopies of the dated copies of path.
void keepNewest(const std::string& path, const std::string& tag, Disk& disk) {
    // Names sort by time ("...-20240611-101500", then "...-20240611-101500-1"); keep the newest.
    const std::string prefix = nameOf(path) + tag;
    const std::string folder = folderOf(path);
    std::vector<std::string> copies;
    for (const std::string& name : disk.list(folder)) {
        // A spare or fresh copy of a copy is no copy of its own.
        if (name.starts_with(prefix) && !name.ends_with(".tmp") && !name.ends_with(".new")) copies.push_back(name);
    }
    std::sort(copies.begin(), copies.end(), [&](const std::string& a, const std::string& b) {
        // "-1" after a stamp is newer than the bare stamp, and "-10" newer than "-9".
        const std::string_view sa = std::string_view(a).substr(prefix.size());
        const std::string_view sb = std::string_view(b).substr(prefix.size());
        const std::string_view stampA = sa.substr(0, 15), stampB = sb.substr(0, 15);
        if (stampA != stampB) return stampA > stampB;
        // The stamp fills positions 0 to 14 and the dash position 15, so the number starts at 16:
        // "20240611-101500-10" gives 10, and a bare stamp counts as 0.
        const long na = sa.size() > 16 ? std::atol(std::string(sa.substr(16)).c_str()) : 0;
        const long nb = sb.size() > 16 ? std::atol(std::string(sb.substr(16)).c_str()) : 0;
        return na > nb;
    });
    // Sorted newest first, so with seven copies those at index 5 and 6 go.
    for (size_t i = kKeptCopies; i < copies.size(); ++i) disk.remove(folder + "/" + copies[i]);
    // Needed even when nothing was removed: it is also what makes moveAside's rename durable.
    disk.syncFolder(folder);
}

}  // namespace

std::optional<std::string> moveAside(const std::string& path, std::string& error, Disk& disk) {
    const std::string tag = ".corrupt-";
    const std::optional<std::string> moved = freeDatedName(path, tag, disk);
    if (!moved) {
        error = "too many damaged copies of " + path + " this second";
        return std::nullopt;
    }
    if (!disk.rename(path, *moved)) {
        error = systemError("move aside", path, errno);
        return std::nullopt;
    }
    keepNewest(path, tag, disk);
    return moved;
}

std::optional<std::string> keepCopy(const std::string& path, std::span<const uint8_t> bytes, const std::string& tag,
                                    std::string& error, Disk& disk) {
    const std::optional<std::string> copy = freeDatedName(path, tag, disk);
    if (!copy) {
        error = "too many copies of " + path + " this second";
        return std::nullopt;
    }
    // The dated name is free, so replace finds no earlier file and makes no spare. Older copies
    // are thinned out only after this one is written, so a failed write costs none of them.
    if (!replace(*copy, bytes, error, disk)) return std::nullopt;
    keepNewest(path, tag, disk);
    return copy;
}

}  // namespace safefile
