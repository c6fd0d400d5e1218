#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/RecordFormat.h"
#include "platform/core/Log.h"
#include "platform/files/SafeFile.h"
#include "platform/files/SaveQueue.h"
#include "platform/services/Locator.h"

// The file side of a record store, shared by every record type.
namespace recordfile {

using safefile::ReadStatus;

// Reads a record file: Read with record filled in, Missing, Failed with the reason the bytes were
// rejected (not a stream, or a stream of another record type), or Unreadable with the reason the
// file could not be read at all. Entries a collection had to leave out are listed in dropped.
template <class T>
ReadStatus readRecord(const std::string& path, T& record, std::string& error, nrbf::DecodeReport* dropped = nullptr) {
    std::vector<uint8_t> bytes;
    const ReadStatus status = safefile::readWhole(path, bytes, error);
    if (status != ReadStatus::Read) return status;
    nrbf::DecodeReport report;
    if (!decodeRecord(std::span<const uint8_t>(bytes), record, report)) {
        error = report.error;
        return ReadStatus::Failed;
    }
    if (dropped != nullptr) *dropped = std::move(report);
    return ReadStatus::Read;
}

}  // namespace recordfile

// What a save came to: written (or handed over to be written, to a path known to take writes),
// or not, and why. A store reports its own failures (logged once, and on screen through the save
// notice), so most savers go on without looking; Flush's result is the one a caller must read.
struct SaveResult {
    std::string error;  // empty when saved

    explicit operator bool() const { return error.empty(); }
};

// A record store: one record in memory, mirrored whole to one file on every save. The file is
// written off the frame (Locator::saves()); a store's first save, and any save after one that
// failed, waits for its write so that the result it gives is the truth.
template <class T>
class LocalDatabase {
    static_assert(SaveRecord<T>, "a store holds a save record: one with a recordFormat");

public:
    std::optional<T> store;  // absent until loaded or created

    // Remembers the file, loads it, and when nothing could be loaded writes a default record. A
    // damaged or missing file is recovered from its spare when that holds a good record; damaged
    // files, and spares that can't be used, are moved aside, so no progress is silently lost. A
    // file that cannot be read at all is left as it is and never written over: the record is kept
    // in memory only.
    void Initialize(const std::string& root_path_, const std::string& file_name_) {
        root_path = root_path_;
        file_name = file_name_;
        services::Locator::saves().flush();  // read what was last saved, not what was on the disk before
        std::string error;
        T record;
        nrbf::DecodeReport dropped;
        switch (recordfile::readRecord(path(), record, error, &dropped)) {
            case recordfile::ReadStatus::Read:
                store = std::move(record);
                trusted_ = true;
                engine::Log::info("Data read from " + path());
                reportDropped(dropped);
                return;
            case recordfile::ReadStatus::Missing:
                if (!recoverMissing()) return;
                break;
            case recordfile::ReadStatus::Unreadable:
                engine::Log::error(error + "; it is left as it is and this record is not saved");
                blocked_ = error;
                reported_ = true;
                store = T{};
                return;
            case recordfile::ReadStatus::Failed:
                if (!recover(path() + ": " + error)) return;
                break;
        }
        if (!store) store = T{};
        SaveData();  // a failure is logged, and later saves try again
    }

    // Writes the record. A failure is logged once until a save of this file succeeds again, and
    // the record in memory stays as it is.
    SaveResult SaveData() { return SerializeData(file_name); }

    // Waits until this store's file holds its last save; the result of that write.
    [[nodiscard]] SaveResult Flush() {
        if (!blocked_.empty()) return fail("not saved: " + blocked_);
        services::SaveQueue& queue = services::Locator::saves();
        queue.flush();
        return settle(queue.problem(path()));
    }

    // False for a store kept off its file (one it must not write over): its saves never reach it.
    bool Writes() const { return blocked_.empty(); }

    // Replaces the record with the file's; a missing or rejected file leaves it as it was.
    void LoadData() { DeserializeData(file_name); }

    SaveResult ResetData() {
        store = T{};
        return SaveData();
    }

    // A store's first save of a launch is in the log; the ones after it (a coin payout saves once
    // per coin) only with --verbose, so that the log never crowds the saves off the disk.
    SaveResult SerializeData(const std::string& file) {
        const std::string full = root_path + file;
        const auto say = announced_ ? engine::Log::verbose : engine::Log::info;
        say(full);
        if (!store) return fail("no record to write to " + full);
        if (!blocked_.empty()) return fail("not saved: " + blocked_);
        std::vector<uint8_t> bytes;
        try {
            encodeRecord(*store, bytes);
        } catch (const std::exception& e) {
            return fail("could not serialize the record for " + full + ": " + e.what());
        }
        services::SaveQueue& queue = services::Locator::saves();
        if (trusted_ && queue.problem(full).empty()) {
            queue.put(full, std::move(bytes));
            say("data written");
            announced_ = true;
            return {};
        }
        // A path not yet known to take writes, or one that failed: wait for this write.
        queue.put(full, std::move(bytes));
        queue.flush();
        const SaveResult result = settle(queue.problem(full));
        if (result) {
            say("data written");
            announced_ = true;
        }
        return result;
    }

    // root_path + file_name; file names start with "/".
    const std::string& path() const {
        full_path = root_path + file_name;
        return full_path;
    }

private:
    std::optional<T>& DeserializeData(const std::string& file) {
        services::Locator::saves().flush();
        const std::string full = root_path + file;
        T record;
        std::string error;
        nrbf::DecodeReport dropped;
        switch (recordfile::readRecord(full, record, error, &dropped)) {
            case recordfile::ReadStatus::Missing:
                break;
            case recordfile::ReadStatus::Failed:
            case recordfile::ReadStatus::Unreadable:
                engine::Log::error(full + ": " + error);
                break;
            case recordfile::ReadStatus::Read:
                store = std::move(record);
                engine::Log::info("Data read from " + full);
                reportDropped(dropped);
                break;
        }
        return store;
    }

    // The spare beside the file, read. One whose bytes are not a record is moved aside as a damaged
    // file is: the next save makes the file before it the spare, which would write over it.
    struct Spare {
        std::optional<T> record;
        std::string note;    // what became of an unusable spare, to end the log line with
        bool stuck = false;  // unusable and could not be moved aside: the store keeps off the file
    };

    Spare readSpare() {
        const std::string at = safefile::sparePath(path());
        T record;
        std::string error;
        switch (recordfile::readRecord(at, record, error)) {
            case recordfile::ReadStatus::Read:
                return {std::move(record), {}, false};
            // Not a file (a FIFO, a folder): no progress in it, and nothing the game reads.
            case recordfile::ReadStatus::Missing:
            case recordfile::ReadStatus::Unreadable:
                return {};
            case recordfile::ReadStatus::Failed:
                break;
        }
        std::string moveError;
        if (const std::optional<std::string> kept = safefile::moveAside(at, moveError))
            return {std::nullopt, "; its spare could not be used either (" + error + ") and was kept as " + *kept,
                    false};
        return {std::nullopt,
                "; its spare " + at + " could not be used (" + error + ") nor moved aside (" + moveError +
                    "), so both are left untouched and this record is not saved",
                true};
    }

    // Keeps off the file for this run, with the record in memory only.
    void keepOff(std::string why, std::optional<T> record) {
        blocked_ = std::move(why);
        reported_ = true;
        store = record ? std::move(*record) : T{};
    }

    // No file: the spare beside it may hold the save before it, which is then carried on from.
    // False when the store keeps off the file.
    bool recoverMissing() {
        Spare spare = readSpare();
        if (spare.record) {
            store = std::move(spare.record);
            engine::Log::error(path() + " is missing; the save before it was recovered from " +
                               safefile::sparePath(path()));
            return true;
        }
        if (spare.note.empty()) return true;  // no spare either: a first start
        engine::Log::error(path() + " is missing" + spare.note);
        if (spare.stuck) keepOff("the unusable spare of " + path() + " could not be moved aside", std::nullopt);
        return !spare.stuck;
    }

    // A damaged file: its spare may hold the save before it; the damaged bytes are moved aside.
    // False when they could not be, and the store then keeps off the file.
    bool recover(const std::string& damage) {
        Spare spare = readSpare();
        std::string moveError;
        const std::optional<std::string> kept = safefile::moveAside(path(), moveError);
        if (!kept) {
            // Writing over it would destroy the only trace of the data.
            engine::Log::error(damage + "; could not move the damaged file aside (" + moveError +
                               "), so it is left untouched and this record is not saved" + spare.note);
            keepOff("the damaged " + path() + " could not be moved aside", std::move(spare.record));
            return false;
        }
        if (spare.record) {
            store = std::move(spare.record);
            engine::Log::error(damage + "; the damaged file was kept as " + *kept +
                               " and the save before it was recovered from " + safefile::sparePath(path()));
            return true;
        }
        engine::Log::error(damage + "; the damaged file was kept as " + *kept + spare.note);
        if (spare.stuck) keepOff("the unusable spare of " + path() + " could not be moved aside", std::nullopt);
        return !spare.stuck;
    }

    void reportDropped(const nrbf::DecodeReport& report) {
        if (report.droppedCount == 0) return;
        std::string line = path() + ": left out " + std::to_string(report.droppedCount) +
                           (report.droppedCount == 1 ? " entry" : " entries") +
                           " that could not be read, kept the rest: ";
        for (size_t i = 0; i < report.dropped.size() && i < 3; ++i) line += (i ? "; " : "") + report.dropped[i];
        if (report.droppedCount > 3) line += "; ...";
        engine::Log::error(line);
    }

    SaveResult settle(const std::string& problem) {
        if (problem.empty()) {
            trusted_ = true;
            reported_ = false;
            return {};
        }
        trusted_ = false;
        return fail(problem);
    }

    SaveResult fail(std::string error) {
        if (!reported_) engine::Log::error(error);
        reported_ = true;
        return SaveResult{std::move(error)};
    }

    std::string root_path, file_name;
    mutable std::string full_path;
    bool trusted_ = false;    // the file took a write, or was read, this run
    bool reported_ = false;   // the current failure is in the log already
    bool announced_ = false;  // a save of this store is in the log already
    std::string blocked_;     // why the file is not to be written, when it is not
};
