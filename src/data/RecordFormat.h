#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/NrbfReader.h"
#include "platform/services/NrbfValue.h"

// What every save record shares in its stored form.

// The game's code library as the stream names it; the C# peer's assembly carries the same name
// and version so that BinaryFormatter binds our classes to its own.
inline constexpr std::string_view kGameLibrary = "Ringhop, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// "System.String" with the core library, as generic arguments name it.
const std::string& qualifiedStringType();

// The root as an object of the given class (any library: files of other builds still load).
const nrbf::ClassObject* expectRecordClass(const nrbf::Value& root, std::string_view className, std::string& error);
bool readInt32Member(const nrbf::ClassObject& record, std::string_view member, int32_t& out, std::string& error);
const nrbf::Value* requireMember(const nrbf::ClassObject& record, std::string_view member, std::string& error);

// A document whose root is a new object of one of the game's classes.
nrbf::ClassObject* makeRecord(nrbf::Document& doc, std::string className);

// Reader options that know the members of the game's records, for streams written without
// member types.
const nrbf::ReaderOptions& recordReaderOptions();

// A record from its stored form. A stream laid out the way we write it is read directly
// (readRecordBytes); any other goes through the generic reader and fromNrbf, which accept what
// other writers may store and say why a stream is refused. The record is left as it was on failure.
template <class T>
bool decodeRecord(std::span<const uint8_t> bytes, T& record, std::string& error) {
    if (readRecordBytes(bytes, record)) return true;
    const nrbf::ReadResult result = nrbf::read(bytes, recordReaderOptions());
    if (!result) {
        error = result.error;
        return false;
    }
    return fromNrbf(result.document->root, record, error);
}
