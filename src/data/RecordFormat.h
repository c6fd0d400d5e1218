#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfRecord.h"
#include "platform/nrbf/NrbfValue.h"

// What every save record shares in its stored form. Each record type declares its stored class
// once, as `const nrbf::Record<T>& recordFormat(const T&)` beside the type; everything here works
// through that declaration.

// The game's code library as the stream names it; the C# peer's assembly carries the same name
// and version so that BinaryFormatter binds our classes to its own.
inline constexpr std::string_view kGameLibrary = "Ringhop, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

template <class T>
concept SaveRecord = requires(const T& r) {
    recordFormat(r);
};

// The stored form of a record (appends). Throws std::invalid_argument for a value the format
// cannot hold.
template <SaveRecord T>
void encodeRecord(const T& record, std::vector<uint8_t>& out) {
    recordFormat(record).write(record, out);
}

template <SaveRecord T>
std::vector<uint8_t> encodeRecord(const T& record) {
    std::vector<uint8_t> out;
    out.reserve(256);
    encodeRecord(record, out);
    return out;
}

// A record from its stored form; on failure the record is left as it was and report.error says
// why. Entries of a collection that could not be read are left out and listed in report.dropped.
template <SaveRecord T>
bool decodeRecord(std::span<const uint8_t> bytes, T& record, nrbf::DecodeReport& report) {
    return recordFormat(record).read(bytes, record, report);
}

template <SaveRecord T>
bool decodeRecord(std::span<const uint8_t> bytes, T& record, std::string& error) {
    nrbf::DecodeReport report;
    const bool ok = decodeRecord(bytes, record, report);
    error = report.error;
    return ok;
}

// The graph of a record, and a record from a graph, as the stored form holds them.
template <SaveRecord T>
nrbf::Document toNrbf(const T& record) {
    return recordFormat(record).document(record);
}

template <SaveRecord T>
bool fromNrbf(const nrbf::Value& root, T& record, std::string& error) {
    nrbf::DecodeReport report;
    const bool ok = recordFormat(record).fromValue(root, record, report);
    error = report.error;
    return ok;
}

// Reader options that know the members of all six records, for files written without member
// types (what ringhop-save shows).
const nrbf::ReaderOptions& recordReaderOptions();
