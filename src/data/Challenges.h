#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/services/NrbfValue.h"

// Identifiers of the claimed challenges in claiming order ("/chlngs_test_v1.dat"), stored as a
// List<string>.
struct Challenges {
    std::vector<std::string> list;
};

nrbf::Document toNrbf(const Challenges& record);
// A null entry (only another writer can store one) reads as an empty identifier.
bool fromNrbf(const nrbf::Value& root, Challenges& record, std::string& error);
// The stored form written straight from the record: the bytes nrbf::write(toNrbf(record)) gives.
void writeRecordBytes(const Challenges& record, std::vector<uint8_t>& out);  // appends
// Reads a stream laid out as writeRecordBytes lays it out; false, with record untouched, for any
// other stream (decodeRecord then hands it to the generic reader).
bool readRecordBytes(std::span<const uint8_t> bytes, Challenges& record);
