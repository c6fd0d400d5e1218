#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/services/NrbfValue.h"

// The coin balance record ("/ccs_test_v1.dat"). A new player starts with 50 coins.
struct CoinStore {
    int coin = 50;

    // Adds without saving; the owner saves through its record store.
    void Add(int count) { coin += count; }
};

nrbf::Document toNrbf(const CoinStore& record);
bool fromNrbf(const nrbf::Value& root, CoinStore& record, std::string& error);
// The stored form written straight from the record: the bytes nrbf::write(toNrbf(record)) gives.
void writeRecordBytes(const CoinStore& record, std::vector<uint8_t>& out);  // appends
// Reads a stream laid out as writeRecordBytes lays it out; false, with record untouched, for any
// other stream (decodeRecord then hands it to the generic reader).
bool readRecordBytes(std::span<const uint8_t> bytes, CoinStore& record);
