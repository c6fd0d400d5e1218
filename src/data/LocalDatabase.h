#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/RecordFormat.h"
#include "platform/core/Log.h"
#include "platform/services/NrbfReader.h"
#include "platform/services/NrbfWriter.h"
#include "platform/services/SafeFile.h"

// The file side of a record store, shared by every record type.
namespace recordfile {

using safefile::ReadStatus;

// Reads a record file: Read with record filled in, Missing, or Failed with the reason the file
// was rejected (unreadable, not a stream, or a stream of another record type).
template <class T>
ReadStatus readRecord(const std::string& path, T& record, std::string& error) {
    std::vector<uint8_t> bytes;
    const ReadStatus status = safefile::readWhole(path, bytes, error);
    if (status != ReadStatus::Read) return status;
    return decodeRecord(std::span<const uint8_t>(bytes), record, error) ? ReadStatus::Read : ReadStatus::Failed;
}

}  // namespace recordfile

// A record store: one record in memory, mirrored whole to one file on every save.
// T provides nrbf::Document toNrbf(const T&), bool fromNrbf(const nrbf::Value&, T&, std::string&)
// and their direct forms writeRecordBytes and readRecordBytes.
template <class T>
class LocalDatabase {
public:
    std::optional<T> store;  // absent until loaded or created

    // Remembers the file, loads it, and when nothing could be loaded writes a default record.
    // A file the reader rejects is copied aside first, so no progress is silently lost.
    void Initialize(const std::string& root_path_, const std::string& file_name_) {
        root_path = root_path_;
        file_name = file_name_;
        std::string error;
        if (!readInto(path(), error)) {
            std::string copyError;
            const std::optional<std::string> kept = safefile::keepDamagedCopy(path(), copyError);
            if (!kept) {
                // Without a copy, writing the default would destroy the only trace of the data.
                engine::Log::error(error + "; could not keep a copy of the damaged file (" + copyError +
                                   "), so it is left untouched and a default record is used");
                store = T{};
                return;
            }
            engine::Log::error(error + "; the damaged file was kept as " + *kept);
        }
        if (store) return;
        store = T{};
        SaveData();
    }

    void SaveData() { SerializeData(file_name); }

    // Replaces the record with the file's; a missing or rejected file leaves it as it was.
    void LoadData() { DeserializeData(file_name); }

    void ResetData() {
        store = T{};
        SaveData();
    }

    void SerializeData(const std::string& file) {
        const std::string full = root_path + file;
        engine::Log::info(full);
        if (!store) {
            engine::Log::error("no record to write to " + full);
            return;
        }
        std::vector<uint8_t> bytes;
        try {
            writeRecordBytes(*store, bytes);
        } catch (const std::exception& e) {
            engine::Log::error("could not serialize the record for " + full + ": " + e.what());
            return;
        }
        std::string error;
        if (!safefile::replace(full, bytes, error)) {
            engine::Log::error(error);
            return;
        }
        engine::Log::info("data written");
    }

    // root_path + file_name; file names start with "/".
    const std::string& path() const {
        full_path = root_path + file_name;
        return full_path;
    }

private:
    std::optional<T>& DeserializeData(const std::string& file) {
        std::string error;
        if (!readInto(root_path + file, error)) engine::Log::error(error);
        return store;
    }

    // True when the file was read into store or is missing; false and why when it was rejected.
    bool readInto(const std::string& full, std::string& error) {
        T record;
        std::string reason;
        switch (recordfile::readRecord(full, record, reason)) {
        case recordfile::ReadStatus::Missing: return true;
        case recordfile::ReadStatus::Failed: error = full + ": " + reason; return false;
        case recordfile::ReadStatus::Read: break;
        }
        store = std::move(record);
        engine::Log::info("Data read from " + full);
        return true;
    }

    std::string root_path, file_name;
    mutable std::string full_path;
};
