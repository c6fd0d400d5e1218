#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services/NrbfReader.h"
#include "platform/services/NrbfValue.h"

// What every save record shares in its stored form.

// The game's code library as the stream names it; the C# peer's assembly carries the same name
// and version so that BinaryFormatter binds our classes to its own.
inline constexpr std::string_view kGameLibrary = "Ringhop, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// The root as an object of the given class (any library: files of other builds still load).
const nrbf::ClassObject* expectRecordClass(const nrbf::Value& root, std::string_view className, std::string& error);
bool readInt32Member(const nrbf::ClassObject& record, std::string_view member, int32_t& out, std::string& error);
const nrbf::Value* requireMember(const nrbf::ClassObject& record, std::string_view member, std::string& error);

// A document whose root is a new object of one of the game's classes.
nrbf::ClassObject* makeRecord(nrbf::Document& doc, std::string className);

// Reader options that know the members of the game's records, for streams written without
// member types.
const nrbf::ReaderOptions& recordReaderOptions();
