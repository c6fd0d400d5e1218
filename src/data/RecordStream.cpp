/*
 * Writes and parses save streams piece by piece, without an object graph. Builder appends to the
 * caller's buffer, with StringIds turning repeated strings into references, while Parser moves one
 * position forward through the input and declines at the first mismatch. Int32Record joins both:
 * its constant prefix is built once, written before the values, and compared byte for byte on
 * reading. Object ids have to agree across the pieces: 1 is the root, 2 the game library and 3 the
 * collection, where there is one.
 */
#include "data/RecordStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "data/RecordFormat.h"
#include "platform/services/NrbfWriter.h"

namespace recordstream {

using nrbf::RecordType;

// Least significant byte first, whatever the host's byte order: 300 becomes 2C 01 00 00.
void Builder::i32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                              static_cast<uint8_t>(u >> 24)};
    out_.insert(out_.end(), bytes, bytes + 4);
}

void Builder::text(std::string_view s) { nrbf::appendLengthPrefixed(out_, s); }

// Picks the shortest form for the run: one byte for a single null, two bytes for 2 to 255, five
// from 256 up. A count of zero or less writes nothing.
void Builder::nulls(int32_t count) {
    if (count <= 0) return;
    if (count == 1) {
        record(RecordType::ObjectNull);
    } else if (count < 256) {
        record(RecordType::ObjectNullMultiple256);
        u8(static_cast<uint8_t>(count));
    } else {
        record(RecordType::ObjectNullMultiple);
        i32(count);
    }
}

void writeHeaderAndGameLibrary(Builder& b) {
    b.record(RecordType::SerializedStreamHeader);
    b.i32(1);   // root id
    b.i32(-1);  // header id
    b.i32(1);   // major version
    b.i32(0);   // minor version
    b.record(RecordType::BinaryLibrary);
    b.i32(2);
    b.text(kGameLibrary);
}

// The member holds a reference to id 3, and the object with that id follows directly after. Output
// stops at the member count, so the caller must go on with the collection's member names, types
// and values.
void writeOneCollectionRecord(Builder& b, std::string_view className, std::string_view member,
                              std::string_view collectionClass, int32_t collectionMembers) {
    writeHeaderAndGameLibrary(b);
    b.record(RecordType::ClassWithMembersAndTypes);
    b.i32(1);
    b.text(className);
    b.i32(1);
    b.text(member);
    b.u8(static_cast<uint8_t>(nrbf::BinaryType::SystemClass));
    b.text(collectionClass);
    // The library id that ends the class record, matching the one written with the header.
    b.i32(2);
    b.record(RecordType::MemberReference);
    b.i32(3);
    b.record(RecordType::SystemClassWithMembersAndTypes);
    b.i32(3);
    b.text(collectionClass);
    b.i32(collectionMembers);
}

// A handful of strings is the usual save; past that a map keeps long lists linear.
constexpr size_t kLinearStrings = 32;

// 0 means not found, so no string may be added under id 0. Both containers hold views, so the text
// passed to add must outlive this object.
int32_t StringIds::find(std::string_view s) const {
    if (!index_.empty()) {
        const auto it = index_.find(s);
        return it == index_.end() ? 0 : it->second;
    }
    for (const auto& [text, id] : list_) {
        if (text == s) return id;
    }
    return 0;
}

void StringIds::add(std::string_view s, int32_t id) {
    if (index_.empty() && list_.size() < kLinearStrings) {
        list_.emplace_back(s, id);
        return;
    }
    // The 33rd string moves the first 32 into the map, and from then on find consults the map
    // alone.
    if (index_.empty()) index_.insert(list_.begin(), list_.end());
    index_.emplace(s, id);
}

bool Parser::piece(std::span<const uint8_t> expected) {
    // pos_ never passes the end, so this subtraction cannot wrap; pos_ + size could overflow.
    if (expected.size() > bytes_.size() - pos_) return false;
    if (std::memcmp(bytes_.data() + pos_, expected.data(), expected.size()) != 0) return false;
    pos_ += expected.size();
    return true;
}

bool Parser::u8(uint8_t& v) {
    if (pos_ >= bytes_.size()) return false;
    v = bytes_[pos_++];
    return true;
}

bool Parser::record(RecordType t) {
    if (pos_ >= bytes_.size() || bytes_[pos_] != static_cast<uint8_t>(t)) return false;
    ++pos_;
    return true;
}

bool Parser::i32(int32_t& v) {
    if (bytes_.size() - pos_ < 4) return false;
    const uint8_t* p = bytes_.data() + pos_;
    v = static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    pos_ += 4;
    return true;
}

bool Parser::text(std::string_view& s) {
    // The same bounds as the generic reader: at most five bytes of length, at most 2^31 - 1.
    uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
        uint8_t b = 0;
        if (shift > 28 || !u8(b)) return false;
        // The fifth byte may supply only bits 28 to 30, and this test also refuses a continuation
        // bit there. A shorter example: AC 02 gives 0x2C + (2 << 7) = 300.
        if (shift == 28 && b > 0x07) return false;
        length |= uint32_t{b & 0x7fu} << shift;
        if ((b & 0x80) == 0) break;
    }
    if (length > bytes_.size() - pos_) return false;
    // The view points into the input bytes, which must stay alive as long as the string is used.
    s = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return true;
}

bool Parser::end() { return record(RecordType::MessageEnd); }

bool Parser::define(int32_t id) {
    // A repeated id declines the stream, and so does reaching kMaxObjects, which also bounds this
    // linear search.
    if (ids_.size() >= kMaxObjects || std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return false;
    if (ids_.empty()) ids_.reserve(16);
    ids_.push_back(id);
    return true;
}

// Strings share their ids with the other objects through define, so a string cannot reuse an
// object's id. A false result may leave bytes consumed; the position is not rewound.
bool Parser::string(uint8_t code, std::string_view& s) {
    int32_t id = 0;
    if (code == static_cast<uint8_t>(RecordType::BinaryObjectString)) {
        if (!i32(id) || !text(s) || !define(id)) return false;
        if (strings_.empty()) strings_.reserve(16);
        strings_.emplace_back(id, s);
        return true;
    }
    if (code != static_cast<uint8_t>(RecordType::MemberReference) || !i32(id)) return false;
    for (const auto& [known, text] : strings_) {
        if (known == id) {
            s = text;
            return true;
        }
    }
    return false;
}

// The prefix covers everything before the first value, so read accepts only this class name with
// these members in this order.
Int32Record::Int32Record(std::string_view className, std::initializer_list<std::string_view> members)
    : count_(members.size()) {
    prefix_ = piece([&](Builder& b) {
        writeHeaderAndGameLibrary(b);
        b.record(RecordType::ClassWithMembersAndTypes);
        b.i32(1);
        b.text(className);
        b.i32(static_cast<int32_t>(members.size()));
        for (std::string_view m : members) b.text(m);
        for (size_t i = 0; i < members.size(); ++i) b.u8(static_cast<uint8_t>(nrbf::BinaryType::Primitive));
        for (size_t i = 0; i < members.size(); ++i) b.u8(static_cast<uint8_t>(nrbf::PrimitiveType::Int32));
        b.i32(2);  // the game library
    });
}

void Int32Record::write(std::span<const int32_t> values, std::vector<uint8_t>& out) const {
    // Four bytes for each value and one for MessageEnd. The values must come one per member, in
    // the order given to the constructor.
    out.reserve(out.size() + prefix_.size() + 4 * count_ + 1);
    Builder b(out);
    b.raw(prefix_);
    for (int32_t v : values) b.i32(v);
    b.record(RecordType::MessageEnd);
}

bool Int32Record::read(std::span<const uint8_t> bytes, std::span<int32_t> values) const {
    if (values.size() != count_) return false;
    Parser p(bytes);
    if (!p.piece(prefix_)) return false;
    // Values are stored as they are read, so after a false result the span may be partly
    // overwritten.
    for (int32_t& v : values) {
        if (!p.i32(v)) return false;
    }
    return p.end();
}

// next advances only for a new string. Starting at 4, writing a, b, a gives objects 4 and 5, then
// a reference to 4, and leaves next at 6.
void writeString(Builder& b, StringIds& written, std::string_view s, int32_t& next) {
    if (const int32_t first = written.find(s)) {
        b.record(nrbf::RecordType::MemberReference);
        b.i32(first);
        return;
    }
    b.record(nrbf::RecordType::BinaryObjectString);
    b.i32(next);
    b.text(s);
    written.add(s, next++);
}

}  // namespace recordstream
