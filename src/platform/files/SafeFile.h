#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Whole-file reads and writes for saves and settings: a read never blocks and never takes more than
// a set size; a write never leaves a damaged or empty file behind, even across a power cut.
namespace safefile {

enum class ReadStatus {
    Read,
    Missing,
    Failed,      // the bytes are not what the reader wants (set by the readers of records), or too many
    Unreadable,  // not a regular file, no permission, an I/O error: nothing to do with its bytes
};

// Saves are a few hundred bytes; anything far larger is not one of ours and is not read whole.
inline constexpr size_t kMaxFileSize = 16u << 20;

// What a path holds, without following a final symbolic link into a folder.
enum class Kind { Missing, Regular, Folder, Other };

// The few file system steps a durable save takes. The system's is the one the game uses; the
// power-cut test puts in one that forgets whatever was not flushed.
class Disk {
public:
    virtual ~Disk() = default;
    // A new empty file at path, replacing a file or link of that name; a handle, or -1 and errno.
    virtual int create(const std::string& path) = 0;
    virtual bool write(int handle, std::span<const uint8_t> bytes) = 0;
    // Makes the file's bytes durable.
    virtual bool syncData(int handle) = 0;
    virtual bool close(int handle) = 0;
    // Swaps two names in one step; false with errno ENOENT when `to` does not exist, EINVAL or
    // ENOSYS where the file system cannot.
    virtual bool exchange(const std::string& from, const std::string& to) = 0;
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    virtual bool remove(const std::string& path) = 0;
    // Makes the folder's names (creations, renames) durable.
    virtual bool syncFolder(const std::string& folder) = 0;
    virtual Kind kind(const std::string& path) = 0;
    virtual ReadStatus read(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                            size_t maxSize) = 0;
    // The names in a folder.
    virtual std::vector<std::string> list(const std::string& folder) = 0;
};

Disk& systemDisk();

// Reads a whole regular file. Opens without blocking, so a FIFO or a device in its place is
// refused at once rather than waited on; a file over maxSize is Failed (too large to be ours).
ReadStatus readWhole(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                     size_t maxSize = kMaxFileSize);

// The spare beside a file: it holds the save before the last one.
std::string sparePath(const std::string& path);

// Writes bytes to a fresh "<path>.new", flushes it, swaps it in for path in one rename and keeps
// the previous file as the spare "<path>.tmp", then flushes the folder. At any moment of a power
// cut, path holds either the new bytes or the ones before, whole. Refuses a path that holds
// something other than a regular file. On failure errno tells the cause (ENOSPC: the disk is full).
bool replace(const std::string& path, std::span<const uint8_t> bytes, std::string& error, Disk& disk = systemDisk());

// How many dated copies of one file are kept (damaged ones, those from before an import), newest first.
inline constexpr int kKeptCopies = 5;

// Moves a file the reader rejected to "<path>.corrupt-YYYYMMDD-HHMMSS" (made unique), so nothing
// is lost and nothing is copied, then removes all but the newest kKeptCopies of its copies.
// Returns the copy's path, or nothing and the reason.
std::optional<std::string> moveAside(const std::string& path, std::string& error, Disk& disk = systemDisk());

// Writes bytes durably, as replace does, to "<path><tag>YYYYMMDD-HHMMSS" (made unique), then
// removes all but the newest kKeptCopies of path's copies of that tag. The copy's path, or nothing
// and the reason.
std::optional<std::string> keepCopy(const std::string& path, std::span<const uint8_t> bytes, const std::string& tag,
                                    std::string& error, Disk& disk = systemDisk());

}  // namespace safefile
