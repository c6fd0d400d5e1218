#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/services/NrbfValue.h"

// The VS win/loss tally ("/vss_test_v1.dat").
struct VSStat {
    int vswin = 0;
    int vslost = 0;
};

nrbf::Document toNrbf(const VSStat& record);
bool fromNrbf(const nrbf::Value& root, VSStat& record, std::string& error);
// The stored form written straight from the record: the bytes nrbf::write(toNrbf(record)) gives.
void writeRecordBytes(const VSStat& record, std::vector<uint8_t>& out);  // appends
// Reads a stream laid out as writeRecordBytes lays it out; false, with record untouched, for any
// other stream (decodeRecord then hands it to the generic reader).
bool readRecordBytes(std::span<const uint8_t> bytes, VSStat& record);
