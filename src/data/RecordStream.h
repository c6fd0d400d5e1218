#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/services/NrbfTypes.h"

// The save records' streams written and read directly, without building an object graph: a
// record is saved once per coin and read at every start, and the graph costs most of the time.
// What is written is byte for byte what nrbf::write gives for the record's graph (the record tests
// hold the two side by side). Reading is a quick path only: it accepts a stream laid out the way
// we and BinaryFormatter write it and hands anything else to the generic reader, which owns every
// judgement and error message. So the quick reader must never accept a stream that the generic
// reader would read differently; when in doubt it declines.
namespace recordstream {

// Object ids the quick reader tracks at most, and the slots an array may have; a stream of more
// is left to the generic reader (and its limits).
inline constexpr size_t kMaxObjects = 1024;

// Appends the pieces of a stream.
class Builder {
public:
    explicit Builder(std::vector<uint8_t>& out) : out_(out) {}

    void raw(std::span<const uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    void u8(uint8_t b) { out_.push_back(b); }
    void record(nrbf::RecordType t) { out_.push_back(static_cast<uint8_t>(t)); }
    void i32(int32_t v);
    // Length-prefixed (7-bit groups); throws std::invalid_argument past 2^31 - 1 bytes, as the
    // generic writer does.
    void text(std::string_view s);
    // A run of null slots in an object or string array.
    void nulls(int32_t count);

private:
    std::vector<uint8_t>& out_;
};

// The constant bytes of a layout, built once.
template <class F>
std::vector<uint8_t> piece(F&& build) {
    std::vector<uint8_t> bytes;
    Builder b(bytes);
    build(b);
    return bytes;
}

// The serialization header with root id 1, then the game library as library 2.
void writeHeaderAndGameLibrary(Builder& b);

// Header and library, then record 1 of the game's class with one member holding a system class
// (a List or Dictionary), and that object's class record as id 3, up to its member count.
void writeOneCollectionRecord(Builder& b, std::string_view className, std::string_view member,
                              std::string_view collectionClass, int32_t collectionMembers);

// Ids of the strings already written: later copies of a value become references to the first.
class StringIds {
public:
    // The id of an equal string written before, or 0.
    int32_t find(std::string_view s) const;
    void add(std::string_view s, int32_t id);

private:
    std::vector<std::pair<std::string_view, int32_t>> list_;
    std::unordered_map<std::string_view, int32_t> index_;  // only once the list is long
};

// A string value: a reference to an equal string written before, else a BinaryObjectString
// with id next, which then moves on.
void writeString(Builder& b, StringIds& written, std::string_view s, int32_t& next);

// Reads the pieces of a stream; every call says whether the bytes were what it expected and
// never reads past the end.
class Parser {
public:
    explicit Parser(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // The next bytes equal expected; consumes them only then.
    bool piece(std::span<const uint8_t> expected);
    bool u8(uint8_t& v);
    bool record(nrbf::RecordType t);  // the next byte is that record type
    bool i32(int32_t& v);
    bool text(std::string_view& s);
    // The MessageEnd record; whatever follows it is ignored, as the generic reader does.
    bool end();

    // An object id not seen before (ids the constant pieces define are passed in first).
    bool define(int32_t id);
    // A string value after its record type: a BinaryObjectString, or a reference to one read
    // before. Anything else (null, a forward reference) declines.
    bool string(uint8_t code, std::string_view& s);

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    std::vector<int32_t> ids_;
    std::vector<std::pair<int32_t, std::string_view>> strings_;
};

// A record of Int32 members only, the root of its stream.
class Int32Record {
public:
    Int32Record(std::string_view className, std::initializer_list<std::string_view> members);

    void write(std::span<const int32_t> values, std::vector<uint8_t>& out) const;
    bool read(std::span<const uint8_t> bytes, std::span<int32_t> values) const;

private:
    std::vector<uint8_t> prefix_;
    size_t count_;
};

}  // namespace recordstream
