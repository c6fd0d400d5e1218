#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/services/NrbfValue.h"

// Levelled progress and the best endless score ("/lls_test_v1.dat").
struct LastLevel {
    int levelId = 0;
    int endlessScore = 0;
};

nrbf::Document toNrbf(const LastLevel& record);
bool fromNrbf(const nrbf::Value& root, LastLevel& record, std::string& error);
// The stored form written straight from the record: the bytes nrbf::write(toNrbf(record)) gives.
void writeRecordBytes(const LastLevel& record, std::vector<uint8_t>& out);  // appends
// Reads a stream laid out as writeRecordBytes lays it out; false, with record untouched, for any
// other stream (decodeRecord then hands it to the generic reader).
bool readRecordBytes(std::span<const uint8_t> bytes, LastLevel& record);
