/*
 * Decodes a BinaryFormatter byte stream into a Document in one forward pass followed by one pass
 * over the references. readStream checks the header and takes the top-level records up to
 * MessageEnd, while readClass, readArray and readValue call one another for what is nested inside
 * them. Objects are registered by id as they appear, and a reference is noted as a slot to fill,
 * since its target may come later in the stream. Errors are thrown as Failure from wherever they
 * are found, and run turns them into the result's error text. Counts and lengths from the stream
 * are checked against the bytes left or the limits in the options before memory is set aside for
 * them.
 */
#include "platform/services/NrbfReader.h"

#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

namespace nrbf {
namespace {

// Thrown from any depth of the recursion and caught in run, so the methods in between need no
// error returns. The message is already complete when it is thrown.
struct Failure {
    std::string message;
};

// What a class record declares; ClassWithId records reuse it by the id of the first object.
struct Metadata {
    std::string className;
    std::string library;
    std::vector<std::string> memberNames;
    std::vector<TypeInfo> memberTypes;  // empty: every member is a record
};

// A reference waiting for its target. The slot points into an object's members or an array's
// elements, so those vectors must not be resized once reading into them has begun. The two names
// point into the class metadata, which stays in place for the life of the reader.
struct Fixup {
    Value* slot;
    int32_t id;
    const std::string* member;  // where the reference sits, for the error message
    const std::string* klass;
    int64_t element;            // -1 when a member
};

std::string recordName(uint8_t code) {
    // Indexed by record code, so the order is part of the meaning: code 9 gives MemberReference,
    // and 18 or more falls through to the text for unknown codes.
    static const char* const names[] = {
        "SerializedStreamHeader", "ClassWithId", "SystemClassWithMembers", "ClassWithMembers",
        "SystemClassWithMembersAndTypes", "ClassWithMembersAndTypes", "BinaryObjectString", "BinaryArray",
        "MemberPrimitiveTyped", "MemberReference", "ObjectNull", "MessageEnd", "BinaryLibrary",
        "ObjectNullMultiple256", "ObjectNullMultiple", "ArraySinglePrimitive", "ArraySingleObject",
        "ArraySingleString"};
    if (code < std::size(names)) return names[code];
    return "unknown record type " + std::to_string(code);
}

// Member types the reader can tell from the class alone, for streams written without them.
std::optional<std::vector<TypeInfo>> builtinMemberTypes(std::string_view className,
                                                        const std::vector<std::string>& names) {
    std::vector<TypeInfo> types;
    const std::string_view base = baseName(className);
    for (const std::string& name : names) {
        // These counters are written as four bare bytes with no record code in front. Taken for a
        // record, the first byte of the number would be read as a record type and the rest of the
        // stream would be out of step.
        const bool counter = (base == "System.Collections.Generic.List" && (name == "_size" || name == "_version")) ||
                             (base == "System.Collections.Generic.Dictionary" && (name == "Version" || name == "HashSize"));
        // A lone value__ marks an enum, whose number is read as a bare Int32 too.
        if (counter || (name == "value__" && names.size() == 1)) {
            types.push_back(TypeInfo::of(PrimitiveType::Int32));
        } else {
            // Object means that the member is read as a record of its own, which carries its own
            // type.
            types.push_back(TypeInfo::object());
        }
    }
    if (base == "System.Collections.Generic.KeyValuePair" && names.size() == 2) {
        // KeyValuePair`2[[System.Int32, mscorlib, ...],[...]]: primitive arguments travel raw.
        static const std::pair<std::string_view, PrimitiveType> primitives[] = {
            {"System.Boolean", PrimitiveType::Boolean}, {"System.Byte", PrimitiveType::Byte},
            {"System.Char", PrimitiveType::Char},       {"System.Decimal", PrimitiveType::Decimal},
            {"System.Double", PrimitiveType::Double},   {"System.Int16", PrimitiveType::Int16},
            {"System.Int32", PrimitiveType::Int32},     {"System.Int64", PrimitiveType::Int64},
            {"System.SByte", PrimitiveType::SByte},     {"System.Single", PrimitiveType::Single},
            {"System.TimeSpan", PrimitiveType::TimeSpan}, {"System.DateTime", PrimitiveType::DateTime},
            {"System.UInt16", PrimitiveType::UInt16},   {"System.UInt32", PrimitiveType::UInt32},
            {"System.UInt64", PrimitiveType::UInt64}};
        // The argument names are cut out of the class name. In "[[System.Int32,
        // mscorlib],[System.String, mscorlib]]" the first pass takes System.Int32 and makes the
        // key a raw Int32; the second takes System.String, which is not in the table, so the value
        // stays a record.
        size_t at = className.find("[[");
        for (size_t i = 0; i < 2 && at != std::string_view::npos; ++i) {
            const size_t start = at + 2;
            const size_t end = className.find(',', start);
            if (end == std::string_view::npos) break;
            const std::string_view arg = className.substr(start, end - start);
            for (const auto& [name, type] : primitives) {
                if (arg == name) types[i] = TypeInfo::of(type);
            }
            at = className.find("],[", end);
            // Stepping over the closing bracket leaves the position on ",[", two characters before
            // the next name, just as "[[" is for the first one.
            if (at != std::string_view::npos) at += 1;
        }
    }
    return types;
}

class Reader {
public:
    // The bytes and the options are held by reference, so both must outlive the reader.
    Reader(std::span<const uint8_t> bytes, const ReaderOptions& options)
        : bytes_(bytes), options_(options), doc_(std::make_unique<Document>()) {}

    // Good for one call, since success moves the document out. After a failure the result has no
    // consumed count or partial document from this read, just the error.
    ReadResult run() {
        ReadResult result;
        try {
            readStream();
            // Reading stops right after MessageEnd, so bytes that follow it are not an error;
            // consumed tells the caller where they begin.
            result.consumed = pos_;
            result.document = std::move(doc_);
        } catch (const Failure& f) {
            result.error = f.message;
        } catch (const std::bad_alloc&) {
            result.error = "stream needs more memory than is available";
        }
        return result;
    }

private:
    // --- bytes -------------------------------------------------------------------------------

    size_t left() const { return bytes_.size() - pos_; }

    // Reports the current position, so a caller that has already stepped past the offending byte
    // moves pos_ back first if the offset is to point at it.
    [[noreturn]] void fail(const std::string& what) const {
        throw Failure{"malformed stream at offset " + std::to_string(pos_) + ": " + what + context()};
    }

    std::string context() const {
        // Without a member name there is nothing to add, which is the case at the top level and
        // directly inside an array.
        if (member_ == nullptr) return {};
        std::string out = " (member '" + *member_ + "'";
        if (class_ != nullptr) out += " of class '" + *class_ + "'";
        return out + ")";
    }

    void need(size_t count, std::string_view what) const {
        // Compared with what is left instead of adding to pos_, so that a huge count cannot wrap
        // around and pass.
        if (count > left()) {
            throw Failure{"truncated stream at offset " + std::to_string(pos_) + ": expected " + std::to_string(count) +
                          (count == 1 ? " byte for " : " bytes for ") + std::string(what) + context()};
        }
    }

    uint64_t little(size_t count, std::string_view what) {
        need(count, what);
        uint64_t v = 0;
        // Puts the bytes together lowest first whatever the byte order of the machine: 0x39 0x30
        // gives 0x3039, which is 12345. The count must not exceed 8, the width of the result.
        for (size_t i = 0; i < count; ++i) v |= uint64_t{bytes_[pos_ + i]} << (8 * i);
        pos_ += count;
        return v;
    }

    uint8_t u8(std::string_view what) { return static_cast<uint8_t>(little(1, what)); }
    // Narrowing to 32 bits before the sign is applied makes ff ff ff ff come out as -1 and not as
    // 4294967295.
    int32_t i32(std::string_view what) { return static_cast<int32_t>(static_cast<uint32_t>(little(4, what))); }

    // For sizes, where a negative number would turn into a huge one when cast to size_t.
    int32_t count(std::string_view what) {
        const int32_t n = i32(what);
        if (n < 0) fail("negative " + std::string(what) + " " + std::to_string(n));
        return n;
    }

    // The length comes in groups of seven bits, lowest group first, with the top bit set while
    // more bytes follow. For 0xac 0x02 the first byte gives 44 and the second 2 << 7 = 256, so the
    // text is 300 bytes long.
    std::string lengthPrefixed(std::string_view what) {
        uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            if (shift > 28) fail("length of " + std::string(what) + " takes more than 5 bytes");
            const uint8_t b = u8(what);
            // Four bytes have supplied 28 bits, so the fifth may add just three more before the
            // length leaves the range of a positive Int32.
            if (shift == 28 && b > 0x07) fail("length of " + std::string(what) + " exceeds 2^31 - 1");
            length |= uint32_t{b & 0x7fu} << shift;
            if ((b & 0x80) == 0) break;
        }
        // Checked before the string is built, so a false length fails here without allocating that
        // much.
        need(length, what);
        std::string text(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return text;
    }

    // Reads a bare value whose type the caller already knows, from the class metadata, the array's
    // element type or a type code just read.
    Value primitive(PrimitiveType type) {
        switch (type) {
        case PrimitiveType::Boolean: return Value::boolean(u8("a Boolean") != 0);
        case PrimitiveType::Byte: return Value::unsignedOf(type, little(1, "a Byte"));
        // The cast to the narrow signed type comes first so that the sign carries over: 0xff
        // becomes -1, not 255. Int16 below needs the same.
        case PrimitiveType::SByte: return Value::signedOf(type, static_cast<int8_t>(little(1, "an SByte")));
        case PrimitiveType::Int16: return Value::signedOf(type, static_cast<int16_t>(little(2, "an Int16")));
        case PrimitiveType::UInt16: return Value::unsignedOf(type, little(2, "a UInt16"));
        case PrimitiveType::Int32: return Value::int32(static_cast<int32_t>(little(4, "an Int32")));
        case PrimitiveType::UInt32: return Value::unsignedOf(type, little(4, "a UInt32"));
        case PrimitiveType::Int64: return Value::signedOf(type, static_cast<int64_t>(little(8, "an Int64")));
        case PrimitiveType::UInt64: return Value::unsignedOf(type, little(8, "a UInt64"));
        case PrimitiveType::TimeSpan: return Value::signedOf(type, static_cast<int64_t>(little(8, "a TimeSpan")));
        // Kept as the raw 64 bits, including the top ones that hold the kind.
        case PrimitiveType::DateTime: return Value::signedOf(type, static_cast<int64_t>(little(8, "a DateTime")));
        case PrimitiveType::Single: {
            const uint32_t bits = static_cast<uint32_t>(little(4, "a Single"));
            float f;
            // Copies the bit pattern; a plain conversion would turn the integer's value into a
            // float instead.
            std::memcpy(&f, &bits, sizeof f);
            return Value::floating(type, f);
        }
        case PrimitiveType::Double: {
            const uint64_t bits = little(8, "a Double");
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return Value::floating(type, d);
        }
        // A decimal travels as length-prefixed text, so unlike the numbers above it has no fixed
        // size.
        case PrimitiveType::Decimal: return Value::decimal(lengthPrefixed("a Decimal"));
        case PrimitiveType::Char: return Value::signedOf(type, utf8Char());
        case PrimitiveType::None: break;
        }
        // Reached for None and for a type that has no case above, as neither has a bare form to
        // read.
        fail("no primitive type " + std::to_string(static_cast<int>(type)));
    }

    // The lead byte tells how many bytes follow, and each of those adds six bits. For e2 82 ac the
    // code point starts as 2, becomes 0x82 and ends as 0x20ac, the euro sign.
    int64_t utf8Char() {
        const uint8_t lead = u8("a Char");
        int extra = 0;
        uint32_t cp = lead;
        if (lead >= 0xf0 && lead <= 0xf7) { extra = 3; cp = lead & 0x07u; }
        else if (lead >= 0xe0) { extra = 2; cp = lead & 0x0fu; }
        else if (lead >= 0xc0) { extra = 1; cp = lead & 0x1fu; }
        else if (lead >= 0x80) fail("a Char starts with a UTF-8 continuation byte");
        // Bytes from 0xf8 up also satisfy the test for 0xe0 above, so they are turned away here
        // before any following byte is read.
        if (lead > 0xf7) fail("a Char starts with an invalid UTF-8 byte");
        for (int i = 0; i < extra; ++i) {
            const uint8_t b = u8("a Char");
            if ((b & 0xc0) != 0x80) fail("a Char is not valid UTF-8");
            cp = (cp << 6) | (b & 0x3fu);
        }
        return cp;
    }

    PrimitiveType primitiveCode(std::string_view what) {
        const uint8_t code = u8(what);
        // The code is checked while it is still a plain byte, so that the cast yields a type the
        // format knows.
        if (!isValidPrimitive(code)) fail("invalid primitive type " + std::to_string(code) + " for " + std::string(what));
        return static_cast<PrimitiveType>(code);
    }

    // --- bookkeeping ---------------------------------------------------------------------------

    void define(int32_t id, Value value) {
        // Strings, classes and arrays share one id space and one limit, so this counts them
        // together.
        if (++defined_ > options_.maxObjects) fail("more than " + std::to_string(options_.maxObjects) + " objects");
        if (!ids_.emplace(id, std::move(value)).second) fail("object id " + std::to_string(id) + " is defined twice");
    }

    // The budget covers all arrays of the stream together, so many small arrays can use it up as
    // well as one large one. Call it before the elements are allocated.
    void spend(uint64_t elements) {
        elements_ += elements;
        if (elements_ > options_.maxElements) {
            fail("arrays hold more than " + std::to_string(options_.maxElements) + " elements");
        }
    }

    const std::string& library(int32_t id) {
        const auto it = libraries_.find(id);
        // A library has to be defined earlier in the stream than the class that names it; unlike
        // object references, library ids are not resolved afterwards.
        if (it == libraries_.end()) fail("library id " + std::to_string(id) + " is not defined");
        return it->second;
    }

    // Sets the names used in error messages for one level of nesting and counts that level. The
    // destructor puts back the outer values, so after a nested object is done, an error in the
    // next member names the right class again.
    struct Scope {
        Reader& r;
        const std::string* member;
        const std::string* klass;
        int depth;
        Scope(Reader& reader, const std::string* m, const std::string* c) : r(reader), member(r.member_), klass(r.class_), depth(r.depth_) {
            r.member_ = m;
            r.class_ = c;
            // The limit keeps deeply nested input from exhausting the call stack, because each
            // level of records is a level of recursion here.
            if (++r.depth_ > r.options_.maxDepth) r.fail("records nest deeper than " + std::to_string(r.options_.maxDepth) + " levels");
        }
        ~Scope() {
            r.member_ = member;
            r.class_ = klass;
            r.depth_ = depth;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // --- records -------------------------------------------------------------------------------

    void readStream() {
        if (bytes_.empty()) throw Failure{"empty stream: no serialization header"};
        const uint8_t first = u8("the record type");
        if (first != 0) {
            // Back to the start, so that the error gives the offset of the wrong byte and not the
            // one after it.
            pos_ = 0;
            fail("expected the serialization header record, found " + recordName(first));
        }
        const int32_t rootId = i32("the header's root id");
        // Not used, but it must be read to reach the version that follows.
        i32("the header's header id");
        const int32_t major = i32("the header's major version");
        const int32_t minor = i32("the header's minor version");
        if (major != 1 || minor != 0) {
            fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        }
        for (;;) {
            const size_t at = pos_;
            const uint8_t code = u8("the next record type");
            const auto type = static_cast<RecordType>(code);
            if (type == RecordType::MessageEnd) break;
            // The returned values can be dropped, because reading a record also registers it under
            // its id, and that is how references and the root find it.
            switch (type) {
            case RecordType::BinaryLibrary: readLibrary(); break;
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes: readClass(type); break;
            case RecordType::BinaryObjectString: readString(); break;
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: readArray(type); break;
            default:
                pos_ = at;
                fail("unexpected " + recordName(code) + " record between objects");
            }
        }
        // Waits for the end of the stream because a reference may point forward. The root is
        // looked up by id for the same reason: it need not be the first object.
        resolveReferences();
        const auto root = ids_.find(rootId);
        if (root == ids_.end()) fail("the root object " + std::to_string(rootId) + " is never defined");
        doc_->root = root->second;
    }

    void readLibrary() {
        const int32_t id = i32("a library id");
        std::string name = lengthPrefixed("a library name");
        if (!libraries_.emplace(id, std::move(name)).second) fail("library id " + std::to_string(id) + " is defined twice");
    }

    Value readString() {
        const int32_t id = i32("a string's object id");
        Value v = Value::string(lengthPrefixed("a string"));
        // Registered so that later references to this id receive the same text without its being
        // written again.
        define(id, v);
        return v;
    }

    // Reads what follows a binary type code: a primitive code, a class name, or a class name and
    // library id. The last four kinds have nothing more to read.
    TypeInfo typeInfo(BinaryType type) {
        switch (type) {
        case BinaryType::Primitive: return TypeInfo::of(primitiveCode("a member's primitive type"));
        case BinaryType::PrimitiveArray: return TypeInfo::primitiveArray(primitiveCode("an array's primitive type"));
        case BinaryType::SystemClass: return TypeInfo::systemClass(lengthPrefixed("a system class name"));
        case BinaryType::Class: {
            std::string name = lengthPrefixed("a class name");
            return TypeInfo::userClass(std::move(name), library(i32("a class's library id")));
        }
        case BinaryType::String: return TypeInfo::string();
        case BinaryType::Object: return TypeInfo::object();
        case BinaryType::ObjectArray: return TypeInfo::objectArray();
        case BinaryType::StringArray: return TypeInfo::stringArray();
        }
        fail("invalid binary type " + std::to_string(static_cast<int>(type)));
    }

    BinaryType binaryType(std::string_view what) {
        const uint8_t code = u8(what);
        if (code > 7) fail("invalid binary type " + std::to_string(code));
        return static_cast<BinaryType>(code);
    }

    // Returns a reference into metadata_. It stays valid while nested classes add entries, since
    // an unordered_map does not move its elements when it grows.
    const Metadata& readClassMetadata(RecordType type, int32_t& objectId) {
        objectId = i32("a class's object id");
        if (type == RecordType::ClassWithId) {
            // The record repeats no names or types. If object 3 was written with its full
            // description, object 7 can follow with metadata id 3 and go straight to its values.
            // Object 7 gets no metadata entry of its own, so later records must name 3 again.
            const int32_t metadataId = i32("a class's metadata id");
            const auto it = metadata_.find(metadataId);
            if (it == metadata_.end()) fail("class metadata " + std::to_string(metadataId) + " is not defined");
            return it->second;
        }
        Metadata meta;
        meta.className = lengthPrefixed("a class name");
        const int32_t memberCount = count("a member count");
        // A member name takes at least one byte for its length, so a count above the bytes left
        // cannot be true. This check must come before the reserve.
        if (static_cast<size_t>(memberCount) > left()) fail("class '" + meta.className + "' claims " + std::to_string(memberCount) + " members, more than the bytes left");
        meta.memberNames.reserve(static_cast<size_t>(memberCount));
        for (int32_t i = 0; i < memberCount; ++i) meta.memberNames.push_back(lengthPrefixed("a member name"));
        const bool typed = type == RecordType::ClassWithMembersAndTypes || type == RecordType::SystemClassWithMembersAndTypes;
        if (typed) {
            // The type codes of all members come first and their extra details after them, so two
            // loops are needed; reading code and details together would mix up the fields.
            std::vector<BinaryType> kinds;
            kinds.reserve(meta.memberNames.size());
            for (size_t i = 0; i < meta.memberNames.size(); ++i) kinds.push_back(binaryType("a member's binary type"));
            meta.memberTypes.reserve(kinds.size());
            for (BinaryType kind : kinds) meta.memberTypes.push_back(typeInfo(kind));
        }
        const bool system = type == RecordType::SystemClassWithMembers || type == RecordType::SystemClassWithMembersAndTypes;
        // The library id stands after the member types, and system classes have none, so their
        // library stays empty.
        if (!system) meta.library = library(i32("a class's library id"));
        if (!typed) {
            // The caller's hint goes before the built-in rules. A list of the wrong length is
            // dropped, and the members are then all read as records.
            auto hinted = options_.memberTypes ? options_.memberTypes(meta.className, meta.memberNames) : std::nullopt;
            if (!hinted) hinted = builtinMemberTypes(meta.className, meta.memberNames);
            if (hinted && hinted->size() == meta.memberNames.size()) meta.memberTypes = std::move(*hinted);
        }
        // Entered before the member values are read, so that a member of the same class, such as
        // the next node of a chain, can already reuse it.
        const auto [it, fresh] = metadata_.emplace(objectId, std::move(meta));
        if (!fresh) fail("object id " + std::to_string(objectId) + " is defined twice");
        return it->second;
    }

    Value readClass(RecordType type) {
        int32_t objectId = 0;
        const Metadata& meta = readClassMetadata(type, objectId);
        ClassObject* object = doc_->makeObject(meta.className, meta.library);
        object->memberTypes = meta.memberTypes;
        object->valueType = objectId < 0;  // BinaryFormatter numbers structs negative
        // Registered before its members, so that the object counts against the limit before
        // anything nested in it is read.
        define(objectId, Value::object(object));
        // Sized once, before any slot is handed out: references noted below keep pointers to these
        // values, and a later resize would leave them dangling.
        object->members.resize(meta.memberNames.size());
        for (size_t i = 0; i < meta.memberNames.size(); ++i) {
            Member& member = object->members[i];
            member.name = meta.memberNames[i];
            Scope scope(*this, &meta.memberNames[i], &meta.className);
            // A primitive member has no record code, so its bytes must be read directly; other
            // members begin with a code.
            const bool raw = !meta.memberTypes.empty() && meta.memberTypes[i].type == BinaryType::Primitive;
            if (raw) {
                member.value = primitive(meta.memberTypes[i].primitive);
            } else {
                readValue(member.value, -1);
            }
        }
        return Value::object(object);
    }

    // A member or element written as a record of its own.
    void readValue(Value& slot, int64_t element) {
        // Library records may stand in front of the value they belong to. They are taken in and
        // the loop goes on until a record that fills the slot.
        for (;;) {
            const size_t at = pos_;
            const uint8_t code = u8("a value record type");
            switch (static_cast<RecordType>(code)) {
            case RecordType::BinaryLibrary: readLibrary(); continue;
            case RecordType::ObjectNull: slot = Value(); return;
            case RecordType::BinaryObjectString: slot = readString(); return;
            case RecordType::MemberReference: {
                const int32_t id = i32("a reference id");
                // The slot stays as it is until resolveReferences fills it. The current names are
                // saved with it, because the scope that set them will be gone by then.
                fixups_.push_back({&slot, id, member_, class_, element});
                return;
            }
            // Here the type code travels with the value, as for a boxed number in a member
            // declared as Object.
            case RecordType::MemberPrimitiveTyped: slot = primitive(primitiveCode("a typed primitive")); return;
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes: slot = readClass(static_cast<RecordType>(code)); return;
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: slot = readArray(static_cast<RecordType>(code)); return;
            default:
                pos_ = at;
                // Runs of nulls end up here too: they are understood in arrays alone, where
                // readArray handles them before it calls this.
                fail("unexpected " + recordName(code) + " record for a value");
            }
        }
    }

    Value readArray(RecordType type) {
        ArrayObject proto;
        const int32_t id = i32("an array's object id");
        int64_t total = 0;
        if (type == RecordType::BinaryArray) {
            const uint8_t shape = u8("an array's shape");
            if (shape > 5) fail("invalid binary array type " + std::to_string(shape));
            proto.arrayType = static_cast<BinaryArrayType>(shape);
            const int32_t rank = count("an array's rank");
            if (rank < 1 || rank > 32) fail("array rank " + std::to_string(rank) + " is out of range");
            // The lengths are multiplied into one flat count, so 2 by 3 gives 6 elements, and a
            // zero length gives none.
            total = 1;
            for (int32_t i = 0; i < rank; ++i) {
                const int32_t length = count("an array length");
                proto.lengths.push_back(length);
                total *= length;
                // Tested after each factor, so that an oversized product fails at once, before the
                // next length can multiply it further.
                if (total > static_cast<int64_t>(options_.maxElements)) spend(static_cast<uint64_t>(total));
            }
            const bool offset = proto.arrayType == BinaryArrayType::SingleOffset ||
                                proto.arrayType == BinaryArrayType::JaggedOffset ||
                                proto.arrayType == BinaryArrayType::RectangularOffset;
            // Lower bounds are in the stream for the offset shapes alone; reading them for the
            // others would swallow the element type.
            if (offset) {
                for (int32_t i = 0; i < rank; ++i) proto.lowerBounds.push_back(i32("an array lower bound"));
            }
            proto.elementType = typeInfo(binaryType("an array's element type"));
        } else {
            total = count("an array length");
            proto.lengths.push_back(static_cast<int32_t>(total));
            if (type == RecordType::ArraySinglePrimitive) {
                proto.elementType = TypeInfo::of(primitiveCode("an array's primitive type"));
            } else {
                proto.elementType = type == RecordType::ArraySingleString ? TypeInfo::string() : TypeInfo::object();
            }
        }
        const bool raw = proto.elementType.type == BinaryType::Primitive;
        const int size = raw ? primitiveSize(proto.elementType.primitive) : 0;
        // Each raw element takes its size (at least one byte); records take at least one byte
        // unless null runs cover them, and the element budget bounds those.
        if (raw && static_cast<uint64_t>(total) * static_cast<uint64_t>(size > 0 ? size : 1) > left()) {
            need(static_cast<size_t>(total) * static_cast<size_t>(size > 0 ? size : 1), "array elements");
        }
        // Charged before the resize below, so the limit is enforced before the memory is taken.
        spend(static_cast<uint64_t>(total));
        proto.elements.resize(static_cast<size_t>(total));
        ArrayObject* array = doc_->makeArray(std::move(proto));
        // Registered before the elements are read, and from here on the document's own array is
        // used, since proto has been moved from.
        define(id, Value::array(array));
        // Clears the member names, so an error in an element is not blamed on the member that
        // holds the array, and still adds a level to the depth.
        Scope scope(*this, nullptr, nullptr);
        if (raw) {
            for (Value& element : array->elements) element = primitive(array->elementType.primitive);
            return Value::array(array);
        }
        for (size_t i = 0; i < array->elements.size();) {
            const uint8_t code = u8("an array element");
            // One record can stand for many nulls. In an array of five whose first element is a
            // string, a run of four moves the index from 1 to 5 and ends the loop.
            if (code == static_cast<uint8_t>(RecordType::ObjectNullMultiple256) ||
                code == static_cast<uint8_t>(RecordType::ObjectNullMultiple)) {
                const int64_t nulls = code == static_cast<uint8_t>(RecordType::ObjectNullMultiple)
                                          ? count("a null count")
                                          : u8("a null count");
                if (nulls > static_cast<int64_t>(array->elements.size() - i)) {
                    fail(std::to_string(nulls) + " nulls overrun an array of " + std::to_string(array->elements.size()));
                }
                i += static_cast<size_t>(nulls);  // elements start out null
                continue;
            }
            // The byte was just peeked at, so it goes back for readValue, which expects to read
            // the record code itself.
            --pos_;
            readValue(array->elements[i], static_cast<int64_t>(i));
            ++i;
        }
        return Value::array(array);
    }

    void resolveReferences() {
        // Runs once, when all ids are known. Each slot receives the registered value, so several
        // references to one id lead to the same object, and cycles close here.
        for (const Fixup& f : fixups_) {
            const auto it = ids_.find(f.id);
            if (it == ids_.end()) {
                std::string where = f.element >= 0 ? "array element " + std::to_string(f.element) : "a member";
                if (f.member != nullptr) where = "member '" + *f.member + "'";
                if (f.klass != nullptr) where += " of class '" + *f.klass + "'";
                // Thrown directly and not through fail, because the position is now at the end of
                // the stream and would say nothing about where the reference was.
                throw Failure{"malformed stream: " + where + " refers to object " + std::to_string(f.id) +
                              ", which the stream never defines"};
            }
            *f.slot = it->second;
        }
    }

    std::span<const uint8_t> bytes_;
    const ReaderOptions& options_;
    // Owns the objects and arrays that the values point to; if reading fails, they go away with
    // the reader.
    std::unique_ptr<Document> doc_;
    // Stays within the size of bytes_, because need is called before it moves forward; left relies
    // on that.
    size_t pos_ = 0;
    size_t defined_ = 0;
    uint64_t elements_ = 0;
    int depth_ = 0;
    const std::string* member_ = nullptr;
    const std::string* class_ = nullptr;
    std::unordered_map<int32_t, std::string> libraries_;
    // Keyed by the id of the object that carried the description. Scopes and fixups keep pointers
    // to the names in here, so entries must not be erased while reading.
    std::unordered_map<int32_t, Metadata> metadata_;
    std::unordered_map<int32_t, Value> ids_;
    std::vector<Fixup> fixups_;
};

}  // namespace

// The reader lasts for this call alone, and the finished document passes to the caller in the
// result.
ReadResult read(std::span<const uint8_t> bytes, const ReaderOptions& options) {
    return Reader(bytes, options).run();
}

}  // namespace nrbf
