/*
 * Flattens a graph into one stream of binary records, breadth first. An object or array gets an id
 * and a place in a queue when it is first referred to; run() drains that queue, and writing one
 * entry may add more. Structs and strings are written in place instead. Libraries, class
 * descriptions and strings already written are remembered, so later uses cite an id. Bytes are
 * appended as they are produced, so after a throw the output vector keeps what was written so far.
 */
#include "platform/services/NrbfWriter.h"

#include <cstring>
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
        // Referring to the root gives it id 1 and puts it first in the queue, which starts the
        // loop below.
        const int32_t rootId = refer(rootObject ? static_cast<const void*>(rootObject) : rootArray, doc.root);
        byte(RecordType::SerializedStreamHeader);
        i32(rootId);
        i32(-1);
        i32(1);
        i32(0);
        // A queue that only grows: objects are written in the order first referred to.
        for (size_t head = 0; head < pending_.size(); ++head) {
            // Copied, because writing a record can call refer(), whose push_back may reallocate
            // pending_ and leave a reference dangling.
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
    // An id already handed out whose record is still to be written. The value is always an object
    // or an array, which is why run() can treat whatever is not an object as an array.
    struct Pending {
        int32_t id;
        Value value;
    };

    // --- bytes ---------------------------------------------------------------------------------

    void byte(uint8_t b) { out_.push_back(b); }
    void byte(RecordType t) { out_.push_back(static_cast<uint8_t>(t)); }
    // Writes the low count bytes, lowest first, whatever the host's byte order: 0x0102 with count
    // 2 gives 02 01. A negative number cast to unsigned keeps its two's complement bytes, so
    // cutting it to its own size loses nothing.
    void little(uint64_t v, int count) {
        for (int i = 0; i < count; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { little(static_cast<uint32_t>(v), 4); }

    void text(std::string_view s) { appendLengthPrefixed(out_, s); }

    void primitive(const Value& v, PrimitiveType type) {
        // Only the bare payload is written, so a mismatch would shift everything a reader decodes
        // afterwards. The check also lets the optionals below be dereferenced, provided the value
        // was built with the factory that fits its type. The kind test stops a string, tagged
        // None, from matching a declared None.
        if (v.kind() != Value::Kind::Primitive || v.primitiveType() != type) {
            throw std::invalid_argument("a value does not match its declared " + std::string(primitiveName(type)) + " type");
        }
        switch (type) {
        case PrimitiveType::Boolean: byte(*v.asBool() ? 1 : 0); return;
        case PrimitiveType::Byte:
        case PrimitiveType::UInt16:
        case PrimitiveType::UInt32:
        case PrimitiveType::UInt64: little(*v.asUnsigned(), primitiveSize(type)); return;
        case PrimitiveType::SByte:
        case PrimitiveType::Int16:
        case PrimitiveType::Int32:
        case PrimitiveType::Int64:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime: little(static_cast<uint64_t>(*v.asSigned()), primitiveSize(type)); return;
        case PrimitiveType::Single: {
            // A Single is held as a double and must be narrowed first to get its four-byte
            // pattern.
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
        case PrimitiveType::Decimal: text(*v.asString()); return;
        case PrimitiveType::Char: appendUtf8(out_, static_cast<uint32_t>(*v.asSigned())); return;
        case PrimitiveType::None: break;
        }
        throw std::invalid_argument("no primitive type to write");
    }

    // --- ids -----------------------------------------------------------------------------------

    int32_t refer(const void* key, const Value& value) {
        // Keyed by address, so a cycle ends here: with no libraries, if object 1 refers to object
        // 2 and that refers back, the second lookup finds id 1 and queues nothing. The counter
        // advances only for a new key.
        const auto [it, fresh] = ids_.try_emplace(key, next_);
        if (fresh) {
            ++next_;
            pending_.push_back({it->second, value});
        }
        return it->second;
    }

    // Emits a whole record of its own, so it has to run before the first byte of the record that
    // cites the library. An empty name means a system class, which needs none. The id comes from
    // the same counter as object ids.
    void ensureLibrary(const std::string& name) {
        if (name.empty() || libraries_.contains(name)) return;
        const int32_t id = next_++;
        libraries_.emplace(name, id);
        byte(RecordType::BinaryLibrary);
        i32(id);
        text(name);
    }

    // --- types ---------------------------------------------------------------------------------

    static TypeInfo implied(const Value& v) {
        // A null says nothing about its member's type, so it implies the general object type.
        switch (v.kind()) {
        case Value::Kind::Null: return TypeInfo::object();
        case Value::Kind::Primitive: return TypeInfo::of(v.primitiveType());
        case Value::Kind::String: return TypeInfo::string();
        case Value::Kind::Object: {
            const ClassObject& o = *v.asObject();
            return o.library.empty() ? TypeInfo::systemClass(o.className) : TypeInfo::userClass(o.className, o.library);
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
                // An array of class elements is named after its element, so Foo becomes Foo[],
                // with the element's library kept.
                t.className += "[]";
                return t;
            }
            return TypeInfo::objectArray();
        }
        }
        return TypeInfo::object();
    }

    void typeExtra(const TypeInfo& t) {
        switch (t.type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: byte(static_cast<uint8_t>(t.primitive)); return;
        case BinaryType::SystemClass: text(t.className); return;
        case BinaryType::Class:
            text(t.className);
            // Relies on ensureLibrary having run for this library; at() throws for a name that was
            // not registered.
            i32(libraries_.at(t.library));
            return;
        default: return;
        }
    }

    // --- records -------------------------------------------------------------------------------

    void writeClass(const ClassObject& o, int32_t id) {
        // The declared types as they are; implied ones only for a class declared without them.
        std::vector<TypeInfo> impliedTypes;
        if (o.memberTypes.size() != o.members.size()) {
            impliedTypes.reserve(o.members.size());
            for (const Member& m : o.members) impliedTypes.push_back(implied(m.value));
        }
        const std::vector<TypeInfo>& types = o.memberTypes.size() == o.members.size() ? o.memberTypes : impliedTypes;
        ensureLibrary(o.library);
        // Member types cite library ids in the middle of the class record, so those libraries must
        // be written now as well.
        for (const TypeInfo& t : types) {
            if (t.type == BinaryType::Class) ensureLibrary(t.library);
        }
        // The first description of a class in a library is the one later objects may reuse.
        std::vector<Described>& described = metadata_[o.className];
        // Points into described, so it must not be used after the push_back below, nor in the
        // member loop, where a nested struct can enter this method again and grow the list.
        const Described* known = nullptr;
        for (const Described& d : described) {
            if (d.library == o.library) known = &d;
        }
        // Reuse needs the same names in the same order and the same types. With implied types, a
        // member that is null in one object and an Int32 in the next gives Object and then
        // Primitive, so the second object is described in full again.
        if (known != nullptr && sameNames(known->names, o) && known->types == types) {
            byte(RecordType::ClassWithId);
            i32(id);
            i32(known->id);
        } else {
            byte(o.library.empty() ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithMembersAndTypes);
            i32(id);
            text(o.className);
            i32(static_cast<int32_t>(o.members.size()));
            for (const Member& m : o.members) text(m.name);
            // All type bytes come first and the extra details follow in a second pass; a reader
            // needs the full list to know which members have details.
            for (const TypeInfo& t : types) byte(static_cast<uint8_t>(t.type));
            for (const TypeInfo& t : types) typeExtra(t);
            if (!o.library.empty()) i32(libraries_.at(o.library));
            // Added only when the library has no entry yet, which keeps at most one description
            // per class name and library.
            if (known == nullptr) described.push_back(Described{id, o.library, memberNames(o), types});
        }
        for (size_t i = 0; i < o.members.size(); ++i) {
            // The class record already gives a primitive member's type, so its payload goes out
            // bare. Other members are records with their own leading type byte.
            if (types[i].type == BinaryType::Primitive) {
                primitive(o.members[i].value, types[i].primitive);
            } else {
                value(o.members[i].value);
            }
        }
    }

    static bool sameNames(const std::vector<std::string>& names, const ClassObject& o) {
        if (names.size() != o.members.size()) return false;
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] != o.members[i].name) return false;
        }
        return true;
    }

    static std::vector<std::string> memberNames(const ClassObject& o) {
        std::vector<std::string> names;
        names.reserve(o.members.size());
        for (const Member& m : o.members) names.push_back(m.name);
        return names;
    }

    // A member or element that is a record of its own.
    void value(const Value& v) {
        switch (v.kind()) {
        case Value::Kind::Null: byte(RecordType::ObjectNull); return;
        case Value::Kind::Primitive:
            // The slot's declared type does not say which primitive it holds, so the record
            // carries the type itself.
            byte(RecordType::MemberPrimitiveTyped);
            byte(static_cast<uint8_t>(v.primitiveType()));
            primitive(v, v.primitiveType());
            return;
        case Value::Kind::String: {
            // Keyed by text, so equal strings share one record. With next_ at 5, the first use
            // stores and writes id 5 and moves next_ to 6; a repeat finds 5, writes a reference
            // and leaves the counter alone.
            const auto [it, fresh] = strings_.try_emplace(*v.asString(), next_);
            if (!fresh) {
                byte(RecordType::MemberReference);
                i32(it->second);
                return;
            }
            byte(RecordType::BinaryObjectString);
            i32(next_++);
            text(*v.asString());
            return;
        }
        case Value::Kind::Object: {
            const ClassObject* o = v.asObject();
            if (o->valueType) {
                // Structs are written by recursion, so one that contains itself would never end
                // without this limit. Cycles through referenced objects go through the queue and
                // add no depth.
                if (++depth_ > 64) throw std::invalid_argument("structs nest deeper than 64 levels");
                // An inline struct takes a negative id from the shared counter: 7 becomes -7. It
                // is not entered in ids_, so each use is written out again.
                writeClass(*o, -(next_++));
                --depth_;
                return;
            }
            byte(RecordType::MemberReference);
            // Only the id is written here; the record itself follows when run() reaches it in the
            // queue.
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
        // One-dimensional plain arrays of primitives, strings or objects have compact records;
        // other shapes and element types need the general one. The lengths are written as given,
        // so their product must match the number of elements.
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
            // Elements are packed without record headers, so a null among them cannot be expressed
            // and makes primitive() throw.
            for (const Value& v : a.elements) primitive(v, e.primitive);
            return;
        }
        // There is no step in the loop header because i moves by one value or by a whole run of
        // nulls. Two nulls and a string give one null record with count 2, then the string's
        // record.
        for (size_t i = 0; i < a.elements.size();) {
            size_t nulls = 0;
            while (i + nulls < a.elements.size() && a.elements[i + nulls].isNull()) ++nulls;
            if (nulls == 0) {
                value(a.elements[i++]);
                continue;
            }
            // The short form holds its count in one byte: 255 nulls still fit, 256 need the
            // four-byte form.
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

    // What a full class record said, kept so that a later object can cite its id instead of
    // repeating it.
    struct Described {
        int32_t id;
        std::string library;
        std::vector<std::string> names;
        std::vector<TypeInfo> types;
    };

    std::vector<uint8_t>& out_;
    // One counter serves objects, arrays, strings, structs and libraries, so no two of them share
    // a number.
    int32_t next_ = 1;
    int depth_ = 0;
    std::vector<Pending> pending_;
    // Keys are addresses, so the graph must stay unchanged while it is being written.
    std::unordered_map<const void*, int32_t> ids_;
    std::unordered_map<std::string, int32_t> libraries_;
    std::unordered_map<std::string, int32_t> strings_;
    std::unordered_map<std::string, std::vector<Described>> metadata_;  // by class name
};

}  // namespace

void write(const Document& doc, std::vector<uint8_t>& out) {
    // A new Writer for each call restarts ids at 1, so streams appended to the same vector are
    // independent of each other.
    Writer(out).run(doc);
}

std::vector<uint8_t> write(const Document& doc) {
    std::vector<uint8_t> out;
    out.reserve(256);
    write(doc, out);
    return out;
}

void appendLengthPrefixed(std::vector<uint8_t>& out, std::string_view s) {
    if (s.size() > 0x7fffffffu) throw std::invalid_argument("string longer than 2^31 - 1 bytes");
    auto length = static_cast<uint32_t>(s.size());
    do {
        // Seven bits a byte, lowest group first, with the high bit set while more follow: 300
        // gives ac 02. The loop body runs at least once, so an empty string still writes its zero
        // length.
        uint8_t b = length & 0x7fu;
        length >>= 7;
        if (length != 0) b |= 0x80u;
        out.push_back(b);
    } while (length != 0);
    out.insert(out.end(), s.begin(), s.end());
}

}  // namespace nrbf
