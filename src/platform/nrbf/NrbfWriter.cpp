/*
 * Serialises a graph of values into a byte vector from front to back, without returning to patch
 * earlier bytes. The root is put in a queue that is then drained; writing a record gives ids to
 * the objects and arrays it mentions and queues them, so only inline structs cause recursion.
 * Objects, strings, structs and libraries take their ids from one counter, so the order of calls
 * decides the numbers in the stream.
 */
#include "platform/nrbf/NrbfWriter.h"

#include "platform/nrbf/NrbfTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace nrbf {
namespace {

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

    void run(const Document& doc) {
        const ClassObject* rootObject = doc.root.asObject();
        const ArrayObject* rootArray = doc.root.asArray();
        if (rootObject == nullptr && rootArray == nullptr) {
            throw std::invalid_argument("the root of a stream must be an object or an array");
        }
        // The header carries the root's id, so the root is registered before any byte is written.
        // It takes id 1 and is also the first entry the loop below writes.
        const int32_t rootId = refer(rootObject ? static_cast<const void*>(rootObject) : rootArray, doc.root);
        byte(RecordType::SerializedStreamHeader);
        i32(rootId);
        i32(-1);
        i32(1);
        i32(0);
        // A queue that only grows: objects are written in the order first referred to.
        for (size_t head = 0; head < pending_.size(); ++head) {
            // Copied out of the list, because writing this record can append to pending_ while
            // next is still in use.
            const Pending next = pending_[head];
            if (const ClassObject* o = next.value.asObject()) {
                writeClass(*o, next.id);
            } else {
                writeArray(*next.value.asArray(), next.id);
            }
        }
        byte(RecordType::MessageEnd);
    }

private:
    struct Pending {
        int32_t id;
        Value value;
    };

    // --- bytes ---------------------------------------------------------------------------------

    void byte(uint8_t b) { out_.push_back(b); }
    void byte(RecordType t) { out_.push_back(static_cast<uint8_t>(t)); }
    // Writes the low count bytes of v, lowest first, whatever the machine's byte order; count must
    // not exceed 8. little(300, 4) gives 2C 01 00 00.
    void little(uint64_t v, int count) {
        uint8_t bytes[8];
        for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
        out_.insert(out_.end(), bytes, bytes + count);
    }
    void i32(int32_t v) { little(static_cast<uint32_t>(v), 4); }

    void text(std::string_view s) { appendLengthPrefixed(out_, s); }

    // Writes the bare payload, so a reader must already know the type from a class record, an
    // array header or the tag byte that value() puts in front. The check comes first because the
    // results of the calls below are dereferenced untested; a null in a primitive slot throws
    // here.
    void primitive(const Value& v, PrimitiveType type) {
        if (v.kind() != Value::Kind::Primitive || v.primitiveType() != type) {
            throw std::invalid_argument("a value does not match its declared " + std::string(primitiveName(type)) +
                                        " type");
        }
        switch (type) {
            case PrimitiveType::Boolean:
                byte(*v.asBool() ? 1 : 0);
                return;
            case PrimitiveType::Byte:
            case PrimitiveType::UInt16:
            case PrimitiveType::UInt32:
            case PrimitiveType::UInt64:
                little(*v.asUnsigned(), primitiveSize(type));
                return;
            case PrimitiveType::SByte:
            case PrimitiveType::Int16:
            case PrimitiveType::Int32:
            case PrimitiveType::Int64:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                // Widening to 64 bits and then dropping the high bytes leaves the two's complement
                // form of the narrow type: an Int16 of -2 goes out as FE FF.
                little(static_cast<uint64_t>(*v.asSigned()), primitiveSize(type));
                return;
            case PrimitiveType::Single: {
                const float f = static_cast<float>(*v.asDouble());
                uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                little(bits, 4);
                return;
            }
            case PrimitiveType::Double: {
                const double d = *v.asDouble();
                uint64_t bits;
                std::memcpy(&bits, &d, sizeof bits);
                little(bits, 8);
                return;
            }
            case PrimitiveType::Decimal:
                text(*v.asString());
                return;
            case PrimitiveType::Char:
                appendUtf8(out_, static_cast<uint32_t>(*v.asSigned()));
                return;
            case PrimitiveType::None:
                break;
        }
        throw std::invalid_argument("no primitive type to write");
    }

    // --- ids -----------------------------------------------------------------------------------

    int32_t refer(const void* key, const Value& value) {
        // Keys are addresses, so values holding the same object share one id and one record, while
        // equal but separate objects get their own. A known id is returned without queueing again,
        // which is what ends a cycle.
        if (const int32_t* known = ids_.find(key)) return *known;
        const int32_t id = next_++;
        ids_.insert(key, id);
        pending_.push_back({id, value});
        return id;
    }

    // The record goes straight into the output, so callers must be done with this before they
    // start a record of their own, or the library's bytes would land inside it. An empty name uses
    // up no id.
    void ensureLibrary(std::string_view name) {
        if (name.empty() || libraries_.find(name) != nullptr) return;
        const int32_t id = next_++;
        libraries_.insert(name, id);
        byte(RecordType::BinaryLibrary);
        i32(id);
        text(name);
    }

    // --- types ---------------------------------------------------------------------------------

    TypeInfo implied(const Value& v) {
        // A null says nothing about its type and is described as object, which lets value() write
        // a null record for it. A primitive is described by its exact type, so writeClass can
        // store it bare.
        switch (v.kind()) {
            case Value::Kind::Null:
                return TypeInfo::object();
            case Value::Kind::Primitive:
                return TypeInfo::of(v.primitiveType());
            case Value::Kind::String:
                return TypeInfo::string();
            case Value::Kind::Object: {
                const ClassObject& o = *v.asObject();
                return o.library.empty() ? TypeInfo::systemClass(o.className)
                                         : TypeInfo::userClass(o.className, o.library);
            }
            case Value::Kind::Array: {
                const ArrayObject& a = *v.asArray();
                const bool single = a.lengths.size() == 1 && a.arrayType == BinaryArrayType::Single;
                const TypeInfo& e = a.elementType;
                if (single && e.type == BinaryType::String) return TypeInfo::stringArray();
                if (single && e.type == BinaryType::Object) return TypeInfo::objectArray();
                if (single && e.type == BinaryType::Primitive) return TypeInfo::primitiveArray(e.primitive);
                if (e.type == BinaryType::SystemClass || e.type == BinaryType::Class) {
                    TypeInfo t = e;
                    // Elements of class "Item" give the member type "Item[]" with the element's
                    // library kept. The joined text is owned by names_, in an allocation of its
                    // own, so it keeps its address as names_ grows.
                    t.className = *names_.emplace_back(std::make_unique<std::string>(std::string(e.className) + "[]"));
                    return t;
                }
                return TypeInfo::objectArray();
            }
        }
        return TypeInfo::object();
    }

    // Writes what some kinds need beyond their type byte. For a Class type the library must
    // already have been through ensureLibrary, since the lookup result is dereferenced directly.
    void typeExtra(const TypeInfo& t) {
        switch (t.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                byte(static_cast<uint8_t>(t.primitive));
                return;
            case BinaryType::SystemClass:
                text(t.className);
                return;
            case BinaryType::Class:
                text(t.className);
                i32(*libraries_.find(t.library));
                return;
            default:
                return;
        }
    }

    // --- records -------------------------------------------------------------------------------

    struct Described {
        int32_t id;
        const ClassObject* first;
        // Views either the object's own memberTypes or a vector in implied_, which is why those
        // vectors are kept until the writer is gone.
        std::span<const TypeInfo> types;
    };

    const Described* described(const ClassObject& o) const {
        for (size_t i = 0; i < described_.size(); ++i) {
            const Described& d = described_[i];
            if (d.first->className == o.className && d.first->library == o.library) return &d;
        }
        return nullptr;
    }

    // A ClassWithId record carries values without names or types, matched to members by position.
    // Reuse is therefore right only when names agree in order as well as in number, and the types
    // agree too.
    static bool sameMembers(const Described& d, const ClassObject& o, std::span<const TypeInfo> types) {
        if (d.first->members.size() != o.members.size() || d.types.size() != types.size()) return false;
        for (size_t i = 0; i < o.members.size(); ++i) {
            if (d.first->members[i].name != o.members[i].name) return false;
        }
        return d.types.data() == types.data() || std::equal(d.types.begin(), d.types.end(), types.begin());
    }

    void writeClass(const ClassObject& o, int32_t id) {
        // The declared types as they are; implied ones only for a class declared without them.
        std::span<const TypeInfo> types = o.memberTypes;
        // A count that does not match discards the whole declared list. Two objects of one class
        // can then differ in type, say with a null in one and a string in the other, and
        // sameMembers keeps them from sharing a description.
        if (types.size() != o.members.size()) {
            std::vector<TypeInfo>& impliedTypes = *implied_.emplace_back(std::make_unique<std::vector<TypeInfo>>());
            impliedTypes.reserve(o.members.size());
            for (const Member& m : o.members) impliedTypes.push_back(implied(m.value));
            types = impliedTypes;
        }
        ensureLibrary(o.library);
        for (const TypeInfo& t : types) {
            if (t.type == BinaryType::Class) ensureLibrary(t.library);
        }
        // The first description of a class in a library is the one later objects may reuse.
        const Described* known = described(o);
        if (known != nullptr && sameMembers(*known, o, types)) {
            byte(RecordType::ClassWithId);
            i32(id);
            i32(known->id);
        } else {
            byte(o.library.empty() ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithMembersAndTypes);
            i32(id);
            text(o.className);
            i32(static_cast<int32_t>(o.members.size()));
            for (const Member& m : o.members) text(m.name);
            for (const TypeInfo& t : types) byte(static_cast<uint8_t>(t.type));
            // All type bytes precede the first extra: an Int32 member and a class member give two
            // type bytes, then the primitive code, then the class name and library id.
            for (const TypeInfo& t : types) typeExtra(t);
            if (!o.library.empty()) i32(*libraries_.find(o.library));
            // Stored before the member values are written, since an inline struct among them runs
            // this method again. An object whose layout differs from the first is written in full
            // and does not replace that entry.
            if (known == nullptr) described_.push_back({id, &o, types});
        }
        for (size_t i = 0; i < o.members.size(); ++i) {
            if (types[i].type == BinaryType::Primitive) {
                primitive(o.members[i].value, types[i].primitive);
            } else {
                value(o.members[i].value);
            }
        }
    }

    // A member or element that is a record of its own.
    void value(const Value& v) {
        switch (v.kind()) {
            case Value::Kind::Null:
                byte(RecordType::ObjectNull);
                return;
            case Value::Kind::Primitive:
                byte(RecordType::MemberPrimitiveTyped);
                byte(static_cast<uint8_t>(v.primitiveType()));
                primitive(v, v.primitiveType());
                return;
            case Value::Kind::String: {
                const std::string_view s = *v.asString();
                if (const int32_t* first = strings_.find(s)) {
                    byte(RecordType::MemberReference);
                    i32(*first);
                    return;
                }
                // The table takes the number that the record then writes and consumes: with next_
                // at 5, both hold 5 and the next id is 6. Matching is by text, not by address as
                // for objects.
                strings_.insert(s, next_);
                byte(RecordType::BinaryObjectString);
                i32(next_++);
                text(s);
                return;
            }
            case Value::Kind::Object: {
                const ClassObject* o = v.asObject();
                if (o->valueType) {
                    // This is the one path that recurses, so its depth is bounded: the 64th nested
                    // level is still written and the 65th throws. Other objects go to the queue
                    // and add no depth.
                    if (++depth_ > 64) throw std::invalid_argument("structs nest deeper than 64 levels");
                    // An inline struct skips refer, so one reached twice is written out twice. Its
                    // id is the negated counter value: with next_ at 7 it gets -7, and the next id
                    // is 8.
                    writeClass(*o, -(next_++));
                    --depth_;
                    return;
                }
                byte(RecordType::MemberReference);
                i32(refer(o, v));
                return;
            }
            case Value::Kind::Array:
                byte(RecordType::MemberReference);
                i32(refer(v.asArray(), v));
                return;
        }
    }

    void writeArray(const ArrayObject& a, int32_t id) {
        const TypeInfo& e = a.elementType;
        // The short array records have room for one length and no bounds, so other shapes take the
        // BinaryArray form, as do arrays whose elements are classes or arrays.
        const bool single = a.lengths.size() == 1 && a.arrayType == BinaryArrayType::Single;
        if (e.type == BinaryType::Class) ensureLibrary(e.library);
        if (single && e.type == BinaryType::Primitive) {
            byte(RecordType::ArraySinglePrimitive);
            i32(id);
            i32(a.lengths[0]);
            byte(static_cast<uint8_t>(e.primitive));
        } else if (single && (e.type == BinaryType::String || e.type == BinaryType::Object)) {
            byte(e.type == BinaryType::String ? RecordType::ArraySingleString : RecordType::ArraySingleObject);
            i32(id);
            i32(a.lengths[0]);
        } else {
            byte(RecordType::BinaryArray);
            i32(id);
            byte(static_cast<uint8_t>(a.arrayType));
            i32(static_cast<int32_t>(a.lengths.size()));
            for (int32_t length : a.lengths) i32(length);
            for (int32_t bound : a.lowerBounds) i32(bound);
            byte(static_cast<uint8_t>(e.type));
            typeExtra(e);
        }
        if (e.type == BinaryType::Primitive) {
            // Elements stand back to back with no record around them, so a null cannot be
            // expressed and primitive throws on one.
            for (const Value& v : a.elements) primitive(v, e.primitive);
            return;
        }
        for (size_t i = 0; i < a.elements.size();) {
            // Counts the nulls from i onward. One takes the plain record, 2 to 255 a one-byte
            // count and 256 or more a four-byte count, so a run of 300 costs five bytes.
            size_t nulls = 0;
            while (i + nulls < a.elements.size() && a.elements[i + nulls].isNull()) ++nulls;
            if (nulls == 0) {
                value(a.elements[i++]);
                continue;
            }
            if (nulls == 1) {
                byte(RecordType::ObjectNull);
            } else if (nulls < 256) {
                byte(RecordType::ObjectNullMultiple256);
                byte(static_cast<uint8_t>(nulls));
            } else {
                byte(RecordType::ObjectNullMultiple);
                i32(static_cast<int32_t>(nulls));
            }
            i += nulls;
        }
    }

    std::vector<uint8_t>& out_;
    int32_t next_ = 1;
    int depth_ = 0;
    SmallList<Pending> pending_;
    SmallList<Described> described_;
    SmallTable<const void*, int32_t> ids_;
    SmallTable<std::string_view, int32_t> libraries_;
    SmallTable<std::string_view, int32_t> strings_;
    // Types the writer works out for members declared without them, kept while it runs.
    std::vector<std::unique_ptr<std::vector<TypeInfo>>> implied_;
    std::vector<std::unique_ptr<std::string>> names_;
};

}  // namespace

// Bytes reach out as they are made, so after an exception the part written up to then stays there.
void write(const Document& doc, std::vector<uint8_t>& out) { Writer(out).run(doc); }

std::vector<uint8_t> write(const Document& doc) {
    std::vector<uint8_t> out;
    out.reserve(256);
    write(doc, out);
    return out;
}

// Seven bits go out per byte, lowest group first, and the top bit says that more follow: 300
// becomes AC 02. The loop tests at its end, so an empty string still writes one zero byte. The
// size limit keeps the prefix to at most five bytes.
void appendLengthPrefixed(std::vector<uint8_t>& out, std::string_view s) {
    if (s.size() > 0x7fffffffu) throw std::invalid_argument("string longer than 2^31 - 1 bytes");
    auto length = static_cast<uint32_t>(s.size());
    do {
        uint8_t b = length & 0x7fu;
        length >>= 7;
        if (length != 0) b |= 0x80u;
        out.push_back(b);
    } while (length != 0);
    out.insert(out.end(), s.begin(), s.end());
}

}  // namespace nrbf
