#include "data/Challenges.h"

#include "data/RecordFormat.h"
#include "data/RecordStream.h"
#include "platform/services/NrbfCollections.h"

namespace {

using nrbf::RecordType;
using recordstream::Builder;

// The stream up to the list's _size, and the string array's record up to its length. Ids: the
// record 1, the game library 2, the List 3, its array 4, the strings from 5 on.
struct Layout {
    std::vector<uint8_t> head;
    std::vector<uint8_t> arrayHead;
};

const Layout& layout() {
    static const Layout l = [] {
        const std::string listName = nrbf::genericName(nrbf::kListClass, {qualifiedStringType()});
        Layout out;
        out.head = recordstream::piece([&](Builder& b) {
            recordstream::writeOneCollectionRecord(b, "Challenges", "list", listName, 3);
            for (const char* member : {"_items", "_size", "_version"}) b.text(member);
            b.u8(static_cast<uint8_t>(nrbf::BinaryType::StringArray));
            b.u8(static_cast<uint8_t>(nrbf::BinaryType::Primitive));
            b.u8(static_cast<uint8_t>(nrbf::BinaryType::Primitive));
            b.u8(static_cast<uint8_t>(nrbf::PrimitiveType::Int32));
            b.u8(static_cast<uint8_t>(nrbf::PrimitiveType::Int32));
            b.record(RecordType::MemberReference);
            b.i32(4);
        });
        out.arrayHead = recordstream::piece([](Builder& b) {
            b.record(RecordType::ArraySingleString);
            b.i32(4);
        });
        return out;
    }();
    return l;
}
}  // namespace

nrbf::Document toNrbf(const Challenges& record) {
    nrbf::Document doc;
    nrbf::ClassObject* o = makeRecord(doc, "Challenges");
    std::vector<nrbf::Value> items;
    items.reserve(record.list.size());
    for (const std::string& id : record.list) items.push_back(nrbf::Value::string(id));
    o->members = {{"list", nrbf::makeList(doc, qualifiedStringType(), nrbf::TypeInfo::string(), std::move(items))}};
    return doc;
}

bool fromNrbf(const nrbf::Value& root, Challenges& record, std::string& error) {
    const nrbf::ClassObject* o = expectRecordClass(root, "Challenges", error);
    const nrbf::Value* list = o ? requireMember(*o, "list", error) : nullptr;
    if (list == nullptr) return false;
    std::vector<nrbf::Value> items;
    if (!nrbf::readList(*list, items, error)) {
        error = "Challenges member 'list': " + error;
        return false;
    }
    Challenges read;
    read.list.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].isNull()) {
            read.list.emplace_back();
            continue;
        }
        const std::string* id = items[i].asString();
        if (id == nullptr || !items[i].isString()) {
            error = "Challenges member 'list' item " + std::to_string(i) + " is " + nrbf::describe(items[i]) + ", not a string";
            return false;
        }
        read.list.push_back(*id);
    }
    record = std::move(read);
    return true;
}

void writeRecordBytes(const Challenges& record, std::vector<uint8_t>& out) {
    const Layout& l = layout();
    const size_t count = record.list.size();
    size_t capacity = 0;  // as makeList grows it
    while (capacity < count) capacity = capacity == 0 ? 4 : capacity * 2;
    size_t textBytes = 0;
    for (const std::string& id : record.list) textBytes += id.size();
    out.reserve(out.size() + l.head.size() + l.arrayHead.size() + 16 + 10 * count + textBytes);
    Builder b(out);
    b.raw(l.head);
    b.i32(static_cast<int32_t>(count));  // _size
    b.i32(static_cast<int32_t>(count));  // _version
    b.raw(l.arrayHead);
    b.i32(static_cast<int32_t>(capacity));
    recordstream::StringIds written;
    int32_t next = 5;
    for (const std::string& id : record.list) recordstream::writeString(b, written, id, next);
    b.nulls(static_cast<int32_t>(capacity - count));
    b.record(RecordType::MessageEnd);
}

bool readRecordBytes(std::span<const uint8_t> bytes, Challenges& record) {
    const Layout& l = layout();
    recordstream::Parser p(bytes);
    int32_t size = 0;
    int32_t version = 0;
    int32_t slots = 0;
    if (!p.piece(l.head) || !p.i32(size) || !p.i32(version) || !p.piece(l.arrayHead) || !p.i32(slots)) return false;
    if (size < 0 || slots < size || static_cast<size_t>(slots) > recordstream::kMaxObjects) return false;
    if (!p.define(1) || !p.define(3) || !p.define(4)) return false;
    Challenges read;
    read.list.reserve(static_cast<size_t>(size));
    // The first _size slots are the list; nulls read as empty identifiers, as fromNrbf has it.
    const auto take = [&](std::string_view id, int32_t at) {
        if (at < size) read.list.emplace_back(id);
    };
    for (int32_t i = 0; i < slots;) {
        uint8_t code = 0;
        if (!p.u8(code)) return false;
        if (code == static_cast<uint8_t>(RecordType::ObjectNull)) {
            take({}, i++);
            continue;
        }
        if (code == static_cast<uint8_t>(RecordType::ObjectNullMultiple256) ||
            code == static_cast<uint8_t>(RecordType::ObjectNullMultiple)) {
            int32_t nulls = 0;
            uint8_t small = 0;
            if (code == static_cast<uint8_t>(RecordType::ObjectNullMultiple256)) {
                if (!p.u8(small)) return false;
                nulls = small;
            } else if (!p.i32(nulls)) {
                return false;
            }
            if (nulls < 1 || nulls > slots - i) return false;
            for (int32_t k = 0; k < nulls; ++k) take({}, i++);
            continue;
        }
        std::string_view id;
        if (!p.string(code, id)) return false;
        take(id, i++);
    }
    if (!p.end()) return false;
    record = std::move(read);
    return true;
}
