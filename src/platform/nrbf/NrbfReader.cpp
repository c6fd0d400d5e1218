/*
 * Decodes a binary serialization stream into a Document in one forward pass. Reader checks the
 * header, then takes records until the end mark; a class or array record reads its members or
 * elements in place, recursively. References are only noted on the way, because they may point to
 * objects further on, and are filled in once the whole stream is read. Each count is checked
 * against the bytes left or a budget before storage is made for it. Any violation throws a
 * Failure, which run turns into the returned message.
 */
#include "platform/nrbf/NrbfReader.h"

#include "platform/nrbf/NrbfTable.h"

#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nrbf {
namespace {

// Thrown from any depth of the parse and caught in run, so it does not reach the callers of read
// or readInto.
struct Failure {
    std::string message;
};

// What a class record declares; ClassWithId records reuse it by the id of the first object.
struct Metadata {
    std::string_view className;
    // Stays empty for a system class, whose record carries no library id.
    std::string_view library;
    std::span<const std::string_view> memberNames;
    std::span<const TypeInfo> memberTypes;  // empty: every member is a record
};

// A reference still to be filled in. The slot is the address of a member or an element in the
// document, so the members and elements of an object must not be moved or resized before
// resolveReferences has run.
struct Fixup {
    Value* slot;
    int32_t id;
    std::string_view member;  // where the reference sits, for the error message
    std::string_view klass;
    int64_t element;  // -1 when a member
};

// The names stand in the order of their codes, from 0 to 17, so a code indexes the table directly.
std::string recordName(uint8_t code) {
    static const char* const names[] = {"SerializedStreamHeader",
                                        "ClassWithId",
                                        "SystemClassWithMembers",
                                        "ClassWithMembers",
                                        "SystemClassWithMembersAndTypes",
                                        "ClassWithMembersAndTypes",
                                        "BinaryObjectString",
                                        "BinaryArray",
                                        "MemberPrimitiveTyped",
                                        "MemberReference",
                                        "ObjectNull",
                                        "MessageEnd",
                                        "BinaryLibrary",
                                        "ObjectNullMultiple256",
                                        "ObjectNullMultiple",
                                        "ArraySinglePrimitive",
                                        "ArraySingleObject",
                                        "ArraySingleString"};
    if (code < std::size(names)) return names[code];
    return "unknown record type " + std::to_string(code);
}

// Member types the reader can tell from the class alone, for streams written without them.
std::span<const TypeInfo> builtinMemberTypes(Arena& arena, std::string_view className,
                                             std::span<const std::string_view> names) {
    std::span<TypeInfo> types = arena.make<TypeInfo>(names.size());
    const std::string_view base = baseName(className);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        const bool counter =
            (base == "System.Collections.Generic.List" && (name == "_size" || name == "_version")) ||
            (base == "System.Collections.Generic.Dictionary" && (name == "Version" || name == "HashSize"));
        // An Int32 here means the member is read as four raw bytes; the object type means that a
        // record with its own type byte follows. A wrong choice would shift everything after it.
        types[i] = counter || (name == "value__" && names.size() == 1) ? TypeInfo::of(PrimitiveType::Int32)
                                                                       : TypeInfo::object();
    }
    if (base == "System.Collections.Generic.KeyValuePair" && names.size() == 2) {
        // KeyValuePair`2[[System.Int32, mscorlib, ...],[...]]: primitive arguments travel raw.
        static const std::pair<std::string_view, PrimitiveType> primitives[] = {
            {"System.Boolean", PrimitiveType::Boolean},   {"System.Byte", PrimitiveType::Byte},
            {"System.Char", PrimitiveType::Char},         {"System.Decimal", PrimitiveType::Decimal},
            {"System.Double", PrimitiveType::Double},     {"System.Int16", PrimitiveType::Int16},
            {"System.Int32", PrimitiveType::Int32},       {"System.Int64", PrimitiveType::Int64},
            {"System.SByte", PrimitiveType::SByte},       {"System.Single", PrimitiveType::Single},
            {"System.TimeSpan", PrimitiveType::TimeSpan}, {"System.DateTime", PrimitiveType::DateTime},
            {"System.UInt16", PrimitiveType::UInt16},     {"System.UInt32", PrimitiveType::UInt32},
            {"System.UInt64", PrimitiveType::UInt64}};
        // For a pair of System.Int32 and System.String, the key becomes a raw Int32 while the
        // value stays a record, as strings are not in the table.
        const std::vector<std::string_view> args = genericArguments(className);
        for (size_t i = 0; i < 2 && i < args.size(); ++i) {
            for (const auto& [name, type] : primitives) {
                if (args[i] == name) types[i] = TypeInfo::of(type);
            }
        }
    }
    return types;
}

// Parses one stream and is then spent. pos_ is the cursor that the read helpers advance; member_,
// class_ and depth_ describe the place being read and are kept by Scope; the tables map the ids
// seen so far.
class Reader {
public:
    // With keep, the document takes its own copy of the bytes; without, it refers into them.
    Reader(Document& doc, std::span<const uint8_t> input, const ReaderOptions& options, bool keep)
        : bytes_(input), options_(options), doc_(doc) {
        // A limit of zero means one derived from the input: 1000 bytes allow 314 objects and 12096
        // elements. The smallest record that defines an object, an empty string, takes six bytes
        // (type, four of id, one of length), so the derived object limit leaves room for any
        // stream of that size.
        maxObjects_ = options.maxObjects != 0 ? options.maxObjects : 64 + input.size() / 4;
        maxElements_ = options.maxElements != 0 ? options.maxElements : 4096 + 8 * static_cast<uint64_t>(input.size());
        maxMemory_ = (64u << 10) + options.memoryPerByte * input.size();
        // Every name and text of the graph is a view into the bytes.
        if (keep && !input.empty()) {
            // The copy has to be made before parsing starts, since the views taken from then on
            // point into bytes_.
            auto* copy = static_cast<uint8_t*>(doc_.arena().allocate(input.size(), 1));
            std::memcpy(copy, input.data(), input.size());
            bytes_ = {copy, input.size()};
        }
    }

    // Why the stream was rejected, or empty.
    std::string run() {
        // Only these two exceptions become messages. After a failure the document may hold part of
        // the graph, but its root has not been set.
        try {
            readStream();
            return {};
        } catch (const Failure& f) {
            return f.message;
        } catch (const std::bad_alloc&) {
            return "stream needs more memory than is available";
        }
    }

    // After a successful run this is the position just past the end mark; bytes that follow it are
    // not looked at.
    size_t consumed() const { return pos_; }

private:
    // --- bytes -------------------------------------------------------------------------------

    size_t left() const { return bytes_.size() - pos_; }

    // The offset reported is the cursor's, which is why callers that reject a record type first
    // move pos_ back to where that record began.
    [[noreturn]] void fail(const std::string& what) const {
        throw Failure{"malformed stream at offset " + std::to_string(pos_) + ": " + what + context()};
    }

    // Names the member being read, and adds nothing at the top level or directly inside an array,
    // where Scope has cleared the name.
    std::string context() const {
        if (!inMember_) return {};
        std::string out = " (member '" + std::string(member_) + "'";
        if (!class_.empty()) out += " of class '" + std::string(class_) + "'";
        return out + ")";
    }

    void need(size_t count, std::string_view what) const {
        // Compares with what is left instead of adding count to pos_, so that a huge count cannot
        // overflow.
        if (count > left()) [[unlikely]]
            truncated(count, what);
    }

    // Kept out of line, so that building the message does not weigh on need, which runs before
    // nearly every read.
    [[noreturn, gnu::cold, gnu::noinline]] void truncated(size_t count, std::string_view what) const {
        throw Failure{"truncated stream at offset " + std::to_string(pos_) + ": expected " + std::to_string(count) +
                      (count == 1 ? " byte for " : " bytes for ") + std::string(what) + context()};
    }

    // The lowest byte comes first: 34 12 in hex reads as 0x1234. count may be at most 8, the width
    // of the result.
    uint64_t little(size_t count, std::string_view what) {
        need(count, what);
        uint64_t v = 0;
        for (size_t i = 0; i < count; ++i) v |= uint64_t{bytes_[pos_ + i]} << (8 * i);
        pos_ += count;
        return v;
    }

    uint8_t u8(std::string_view what) {
        need(1, what);
        return bytes_[pos_++];
    }
    int32_t i32(std::string_view what) {
        need(4, what);
        const uint8_t* p = bytes_.data() + pos_;
        pos_ += 4;
        // The bytes are joined as unsigned numbers, since shifting a high byte into the sign bit
        // is best kept out of signed arithmetic. Four bytes of FF give -1.
        return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    }

    // For lengths and counts, which the format stores as signed numbers. Once this has returned, a
    // cast to an unsigned type is harmless.
    int32_t count(std::string_view what) {
        const int32_t n = i32(what);
        if (n < 0) fail("negative " + std::string(what) + " " + std::to_string(n));
        return n;
    }

    // The length comes in groups of seven bits, lowest first, with the top bit set on each byte
    // but the last: AC 02 in hex is 44 + 2 * 128 = 300. The text returned is a view into bytes_,
    // and its encoding is not checked.
    std::string_view lengthPrefixed(std::string_view what) {
        // Names and save texts are short: one length byte.
        if (left() >= 1 && bytes_[pos_] < 0x80) {
            const size_t length = bytes_[pos_];
            // Strictly less, because left() still counts the length byte: five bytes of text need
            // six. A text that does not fit goes on to the general path, which raises the error.
            if (length < left()) {
                const std::string_view text(reinterpret_cast<const char*>(bytes_.data() + pos_ + 1), length);
                pos_ += 1 + length;
                return text;
            }
        }
        uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            if (shift > 28) fail("length of " + std::string(what) + " takes more than 5 bytes");
            const uint8_t b = u8(what);
            // Four bytes have supplied 28 bits, so the fifth may add only three more to stay
            // within 31. The test also refuses a fifth byte that has its continuation bit set.
            if (shift == 28 && b > 0x07) fail("length of " + std::string(what) + " exceeds 2^31 - 1");
            length |= uint32_t{b & 0x7fu} << shift;
            if ((b & 0x80) == 0) break;
        }
        need(length, what);
        const std::string_view text(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return text;
    }

    // The Value holds a pointer to a view, so the view itself is placed in the arena, where it
    // outlasts this call. Decimals travel as text and differ only in how the Value is tagged.
    Value textValue(std::string_view text, bool decimal) {
        std::string_view* view = &doc_.arena().make<std::string_view>(1)[0];
        *view = text;
        return decimal ? Value::decimal(view) : Value::string(view);
    }

    // Reads the bare value with no record type before it. Signed types are cast to their own width
    // first, so that the sign carries over: an SByte of FF becomes -1 and not 255.
    Value primitive(PrimitiveType type) {
        switch (type) {
            case PrimitiveType::Boolean:
                return Value::boolean(u8("a Boolean") != 0);
            case PrimitiveType::Byte:
                return Value::unsignedOf(type, little(1, "a Byte"));
            case PrimitiveType::SByte:
                return Value::signedOf(type, static_cast<int8_t>(little(1, "an SByte")));
            case PrimitiveType::Int16:
                return Value::signedOf(type, static_cast<int16_t>(little(2, "an Int16")));
            case PrimitiveType::UInt16:
                return Value::unsignedOf(type, little(2, "a UInt16"));
            case PrimitiveType::Int32:
                return Value::int32(static_cast<int32_t>(little(4, "an Int32")));
            case PrimitiveType::UInt32:
                return Value::unsignedOf(type, little(4, "a UInt32"));
            case PrimitiveType::Int64:
                return Value::signedOf(type, static_cast<int64_t>(little(8, "an Int64")));
            case PrimitiveType::UInt64:
                return Value::unsignedOf(type, little(8, "a UInt64"));
            case PrimitiveType::TimeSpan:
                return Value::signedOf(type, static_cast<int64_t>(little(8, "a TimeSpan")));
            case PrimitiveType::DateTime:
                // All 64 bits are kept, including the top ones that hold the kind; whoever wants
                // ticks has to mask them off.
                return Value::signedOf(type, static_cast<int64_t>(little(8, "a DateTime")));
            case PrimitiveType::Single: {
                const uint32_t bits = static_cast<uint32_t>(little(4, "a Single"));
                float f;
                // Copies the bit pattern; a cast would convert the number instead.
                std::memcpy(&f, &bits, sizeof f);
                return Value::floating(type, f);
            }
            case PrimitiveType::Double: {
                const uint64_t bits = little(8, "a Double");
                double d;
                std::memcpy(&d, &bits, sizeof d);
                return Value::floating(type, d);
            }
            case PrimitiveType::Decimal:
                return textValue(lengthPrefixed("a Decimal"), true);
            case PrimitiveType::Char:
                return Value::signedOf(type, utf8Char());
            case PrimitiveType::None:
                break;
        }
        fail("no primitive type " + std::to_string(static_cast<int>(type)));
    }

    // The lead byte tells how many bytes follow and gives the top bits, and each following byte
    // adds six. E2 82 AC starts with 2, then becomes 0x82, then 0x20AC.
    int64_t utf8Char() {
        const uint8_t lead = u8("a Char");
        int extra = 0;
        uint32_t cp = lead;
        if (lead >= 0xf0 && lead <= 0xf7) {
            extra = 3;
            cp = lead & 0x07u;
        } else if (lead >= 0xe0) {
            extra = 2;
            cp = lead & 0x0fu;
        } else if (lead >= 0xc0) {
            extra = 1;
            cp = lead & 0x1fu;
        } else if (lead >= 0x80)
            fail("a Char starts with a UTF-8 continuation byte");
        // Lead bytes above F7 pass through the three-byte branch above, so they have to be refused
        // here, before any following byte is read.
        if (lead > 0xf7) fail("a Char starts with an invalid UTF-8 byte");
        for (int i = 0; i < extra; ++i) {
            const uint8_t b = u8("a Char");
            if ((b & 0xc0) != 0x80) fail("a Char is not valid UTF-8");
            cp = (cp << 6) | (b & 0x3fu);
        }
        return cp;
    }

    // The code is checked before the cast, so that the rest of the reader only meets values the
    // enum has.
    PrimitiveType primitiveCode(std::string_view what) {
        const uint8_t code = u8(what);
        if (!isValidPrimitive(code))
            fail("invalid primitive type " + std::to_string(code) + " for " + std::string(what));
        return static_cast<PrimitiveType>(code);
    }

    // --- bookkeeping ---------------------------------------------------------------------------

    void checkMemory() {
        // Runs as each object is defined, after its storage was taken. The single steps in between
        // are bounded by their own checks, such as the member count against the bytes left and the
        // element budget.
        if (doc_.arena().held() > maxMemory_) {
            fail("the graph would take more than " + std::to_string(maxMemory_ >> 10) + " KiB");
        }
    }

    // Strings, objects and arrays all enter here and share one id space. An id may be given only
    // once, or references to it would be ambiguous.
    void define(int32_t id, Value value) {
        if (++defined_ > maxObjects_) fail("more than " + std::to_string(maxObjects_) + " objects");
        if (!ids_.insert(id, value)) fail("object id " + std::to_string(id) + " is defined twice");
        checkMemory();
    }

    // The total runs over all arrays of the stream, so many middling arrays are bounded as well as
    // one large one.
    void spend(uint64_t elements) {
        elements_ += elements;
        if (elements_ > maxElements_) {
            fail("arrays hold more than " + std::to_string(maxElements_) + " elements");
        }
    }

    // Looks up only what has been read so far, so a library record must come before the first
    // class that names it.
    std::string_view library(int32_t id) {
        const std::string_view* name = libraries_.find(id);
        if (name == nullptr) fail("library id " + std::to_string(id) + " is not defined");
        return *name;
    }

    // Marks the member or array being read for as long as it is in scope, and puts back the
    // previous place and depth at its end. Nested values thus return to the right context
    // whichever way the function is left.
    struct Scope {
        Reader& r;
        std::string_view member;
        std::string_view klass;
        bool inMember;
        int depth;
        Scope(Reader& reader, const std::string_view* m, std::string_view c)
            : r(reader), member(r.member_), klass(r.class_), inMember(r.inMember_), depth(r.depth_) {
            r.inMember_ = m != nullptr;
            r.member_ = m ? *m : std::string_view();
            r.class_ = c;
            // A throw from here skips the destructor, as the constructor has not finished. That
            // does no harm: the message is already built, with the new member in it, and the parse
            // ends.
            if (++r.depth_ > r.options_.maxDepth) {
                r.fail("records nest deeper than " + std::to_string(r.options_.maxDepth) + " levels");
            }
        }
        ~Scope() {
            r.member_ = member;
            r.class_ = klass;
            r.inMember_ = inMember;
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
            // Back to the start, so that the message gives the offset of the offending byte, not
            // of the one after it.
            pos_ = 0;
            fail("expected the serialization header record, found " + recordName(first));
        }
        const int32_t rootId = i32("the header's root id");
        // Read only to move past it; the value is not used.
        i32("the header's header id");
        const int32_t major = i32("the header's major version");
        const int32_t minor = i32("the header's minor version");
        if (major != 1 || minor != 0) {
            fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        }
        // Objects that members merely refer to can follow here as records of their own. A null, a
        // reference or a typed primitive has no place at this level, since there is no slot to put
        // it in.
        for (;;) {
            const size_t at = pos_;
            const uint8_t code = u8("the next record type");
            const auto type = static_cast<RecordType>(code);
            if (type == RecordType::MessageEnd) break;
            switch (type) {
                case RecordType::BinaryLibrary:
                    readLibrary();
                    break;
                case RecordType::ClassWithId:
                case RecordType::SystemClassWithMembers:
                case RecordType::ClassWithMembers:
                case RecordType::SystemClassWithMembersAndTypes:
                case RecordType::ClassWithMembersAndTypes:
                    readClass(type);
                    break;
                case RecordType::BinaryObjectString:
                    readString();
                    break;
                case RecordType::BinaryArray:
                case RecordType::ArraySinglePrimitive:
                case RecordType::ArraySingleObject:
                case RecordType::ArraySingleString:
                    readArray(type);
                    break;
                default:
                    pos_ = at;
                    fail("unexpected " + recordName(code) + " record between objects");
            }
        }
        // Only now are all the ids known, so this cannot move into the loop.
        resolveReferences();
        const Value* root = ids_.find(rootId);
        if (root == nullptr) fail("the root object " + std::to_string(rootId) + " is never defined");
        // The last step, so a stream that fails anywhere leaves the root as it was.
        doc_.root = *root;
    }

    void readLibrary() {
        const int32_t id = i32("a library id");
        const std::string_view name = lengthPrefixed("a library name");
        // Libraries have a table of their own, so a library and an object may carry the same
        // number.
        if (!libraries_.insert(id, name)) fail("library id " + std::to_string(id) + " is defined twice");
    }

    Value readString() {
        const int32_t id = i32("a string's object id");
        const Value v = textValue(lengthPrefixed("a string"), false);
        define(id, v);
        return v;
    }

    // Reads what follows a type code: one byte for primitives and primitive arrays, a name for
    // system classes, a name and a library id for user classes, and nothing for the rest.
    TypeInfo typeInfo(BinaryType type) {
        switch (type) {
            case BinaryType::Primitive:
                return TypeInfo::of(primitiveCode("a member's primitive type"));
            case BinaryType::PrimitiveArray:
                return TypeInfo::primitiveArray(primitiveCode("an array's primitive type"));
            case BinaryType::SystemClass:
                return TypeInfo::systemClass(lengthPrefixed("a system class name"));
            case BinaryType::Class: {
                // The name is read in a statement of its own because it comes first in the stream,
                // and C++ does not fix the order in which function arguments are evaluated.
                const std::string_view name = lengthPrefixed("a class name");
                return TypeInfo::userClass(name, library(i32("a class's library id")));
            }
            case BinaryType::String:
                return TypeInfo::string();
            case BinaryType::Object:
                return TypeInfo::object();
            case BinaryType::ObjectArray:
                return TypeInfo::objectArray();
            case BinaryType::StringArray:
                return TypeInfo::stringArray();
        }
        fail("invalid binary type " + std::to_string(static_cast<int>(type)));
    }

    BinaryType binaryType(std::string_view what) {
        const uint8_t code = u8(what);
        if (code > 7) fail("invalid binary type " + std::to_string(code));
        return static_cast<BinaryType>(code);
    }

    // Reads the head of a class record up to its first member value. A full record is stored under
    // its object id; a ClassWithId record carries only two ids and gets the stored description, so
    // the full record has to come earlier.
    Metadata readClassMetadata(RecordType type, int32_t& objectId) {
        objectId = i32("a class's object id");
        if (type == RecordType::ClassWithId) {
            const int32_t metadataId = i32("a class's metadata id");
            const Metadata* known = metadata_.find(metadataId);
            if (known == nullptr) fail("class metadata " + std::to_string(metadataId) + " is not defined");
            return *known;
        }
        Arena& arena = doc_.arena();
        Metadata meta;
        meta.className = lengthPrefixed("a class name");
        const int32_t memberCount = count("a member count");
        // Each member name takes at least its length byte, so a count above the bytes left cannot
        // be genuine. Testing it here keeps a false count from reserving storage.
        if (static_cast<size_t>(memberCount) > left()) {
            fail("class '" + std::string(meta.className) + "' claims " + std::to_string(memberCount) +
                 " members, more than the bytes left");
        }
        std::span<std::string_view> names = arena.make<std::string_view>(static_cast<size_t>(memberCount));
        for (std::string_view& name : names) name = lengthPrefixed("a member name");
        meta.memberNames = names;
        const bool typed =
            type == RecordType::ClassWithMembersAndTypes || type == RecordType::SystemClassWithMembersAndTypes;
        if (typed) {
            std::span<TypeInfo> types = arena.make<TypeInfo>(names.size());
            // Two passes, because the stream holds the type codes of all members first and their
            // details after. Between the passes an entry holds only its code.
            for (TypeInfo& t : types) t.type = binaryType("a member's binary type");
            for (TypeInfo& t : types) t = typeInfo(t.type);
            meta.memberTypes = types;
        }
        const bool system =
            type == RecordType::SystemClassWithMembers || type == RecordType::SystemClassWithMembersAndTypes;
        // The library id comes after the member types, so it can't be read together with the class
        // name.
        if (!system) meta.library = library(i32("a class's library id"));
        if (!typed) {
            std::span<const TypeInfo> hinted;
            // The caller's answer goes first and is used only if it has one type per member;
            // otherwise the built-in guesses apply. The span is stored in the metadata as it is,
            // so it must stay valid for the whole read at least.
            if (options_.memberTypes) hinted = options_.memberTypes(meta.className, meta.memberNames);
            if (hinted.size() != names.size()) hinted = builtinMemberTypes(arena, meta.className, meta.memberNames);
            meta.memberTypes = hinted;
        }
        if (!metadata_.insert(objectId, meta)) fail("object id " + std::to_string(objectId) + " is defined twice");
        return meta;
    }

    Value readClass(RecordType type) {
        int32_t objectId = 0;
        const Metadata meta = readClassMetadata(type, objectId);
        ClassObject* object = doc_.makeObject(meta.className, meta.library, meta.memberNames.size());
        object->memberTypes = meta.memberTypes;
        object->valueType = objectId < 0;  // BinaryFormatter numbers structs negative
        // Registered before its members are read, so a nested record that reuses the id is refused
        // as a duplicate.
        define(objectId, Value::object(object));
        for (size_t i = 0; i < meta.memberNames.size(); ++i) {
            Member& member = object->members[i];
            member.name = meta.memberNames[i];
            // Opened before the value is read, so that errors name this member and each nested
            // object counts towards the depth limit.
            Scope scope(*this, &meta.memberNames[i], meta.className);
            // A member declared primitive has no record type byte in front of it; everything else
            // starts with one.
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
        // Loops only for library records, which may stand before the value they serve; every other
        // record fills the slot or fails.
        for (;;) {
            const size_t at = pos_;
            const uint8_t code = u8("a value record type");
            switch (static_cast<RecordType>(code)) {
                case RecordType::BinaryLibrary:
                    readLibrary();
                    continue;
                case RecordType::ObjectNull:
                    slot = Value();
                    return;
                case RecordType::BinaryObjectString:
                    slot = readString();
                    return;
                case RecordType::MemberReference: {
                    const int32_t id = i32("a reference id");
                    // Even a reference to an object already read is put off, so that there is one
                    // way to resolve them all. Until then the slot keeps its initial value.
                    fixups_.push_back({&slot, id, inMember_ ? member_ : std::string_view(), class_, element});
                    return;
                }
                case RecordType::MemberPrimitiveTyped:
                    slot = primitive(primitiveCode("a typed primitive"));
                    return;
                case RecordType::ClassWithId:
                case RecordType::SystemClassWithMembers:
                case RecordType::ClassWithMembers:
                case RecordType::SystemClassWithMembersAndTypes:
                case RecordType::ClassWithMembersAndTypes:
                    slot = readClass(static_cast<RecordType>(code));
                    return;
                case RecordType::BinaryArray:
                case RecordType::ArraySinglePrimitive:
                case RecordType::ArraySingleObject:
                case RecordType::ArraySingleString:
                    slot = readArray(static_cast<RecordType>(code));
                    return;
                default:
                    pos_ = at;
                    fail("unexpected " + recordName(code) + " record for a value");
            }
        }
    }

    // Reads the shape, checks the element count against the bytes left and the budget, and only
    // then makes the array. The elements are either raw primitives in a row or records, among
    // which one record may stand for a run of nulls.
    Value readArray(RecordType type) {
        const int32_t id = i32("an array's object id");
        BinaryArrayType shape = BinaryArrayType::Single;
        // The size matches the highest rank accepted below, so the loops over rank stay inside
        // both buffers.
        int32_t lengths[32];
        int32_t bounds[32];
        int32_t rank = 1;
        bool offset = false;
        int64_t total = 0;
        TypeInfo elementType;
        if (type == RecordType::BinaryArray) {
            const uint8_t code = u8("an array's shape");
            if (code > 5) fail("invalid binary array type " + std::to_string(code));
            shape = static_cast<BinaryArrayType>(code);
            rank = count("an array's rank");
            if (rank < 1 || rank > 32) fail("array rank " + std::to_string(rank) + " is out of range");
            total = 1;
            for (int32_t i = 0; i < rank; ++i) {
                lengths[i] = count("an array length");
                total *= lengths[i];
                // Tested after each factor, so that the next multiplication starts from a total
                // within the limit. A total above the limit always makes spend fail.
                if (total > static_cast<int64_t>(maxElements_)) spend(static_cast<uint64_t>(total));
            }
            offset = shape == BinaryArrayType::SingleOffset || shape == BinaryArrayType::JaggedOffset ||
                     shape == BinaryArrayType::RectangularOffset;
            if (offset) {
                for (int32_t i = 0; i < rank; ++i) bounds[i] = i32("an array lower bound");
            }
            // Comes after the lengths and bounds in the stream, so the order of these reads is
            // fixed.
            elementType = typeInfo(binaryType("an array's element type"));
        } else {
            lengths[0] = count("an array length");
            total = lengths[0];
            if (type == RecordType::ArraySinglePrimitive) {
                elementType = TypeInfo::of(primitiveCode("an array's primitive type"));
            } else {
                elementType = type == RecordType::ArraySingleString ? TypeInfo::string() : TypeInfo::object();
            }
        }
        const bool raw = elementType.type == BinaryType::Primitive;
        const int size = raw ? primitiveSize(elementType.primitive) : 0;
        // Each raw element takes its size (at least one byte); records take at least one byte
        // unless null runs cover them, and the element budget bounds those.
        if (raw && static_cast<uint64_t>(total) * static_cast<uint64_t>(size > 0 ? size : 1) > left()) {
            need(static_cast<size_t>(total) * static_cast<size_t>(size > 0 ? size : 1), "array elements");
        }
        spend(static_cast<uint64_t>(total));
        // Without lower bounds the bounds buffer was never filled, so an empty span is passed for
        // it.
        ArrayObject* array = doc_.makeArray(shape, std::span<const int32_t>(lengths, static_cast<size_t>(rank)),
                                            std::span<const int32_t>(bounds, offset ? static_cast<size_t>(rank) : 0),
                                            elementType, static_cast<size_t>(total));
        define(id, Value::array(array));
        // Clears the member name, so that errors inside the array do not blame the member that
        // holds it. The whole array adds one level of depth, however many elements it has.
        Scope scope(*this, nullptr, {});
        if (raw) {
            for (Value& element : array->elements) element = primitive(array->elementType.primitive);
            return Value::array(array);
        }
        for (size_t i = 0; i < array->elements.size();) {
            const uint8_t code = u8("an array element");
            if (code == static_cast<uint8_t>(RecordType::ObjectNullMultiple256) ||
                code == static_cast<uint8_t>(RecordType::ObjectNullMultiple)) {
                // The two records differ in the width of their count, one byte or four.
                const int64_t nulls = code == static_cast<uint8_t>(RecordType::ObjectNullMultiple)
                                          ? count("a null count")
                                          : u8("a null count");
                // With 10 elements and i at 4, a run of 6 just fits and 7 is refused. i is below
                // the size here, so the subtraction cannot wrap.
                if (nulls > static_cast<int64_t>(array->elements.size() - i)) {
                    fail(std::to_string(nulls) + " nulls overrun an array of " +
                         std::to_string(array->elements.size()));
                }
                i += static_cast<size_t>(nulls);  // elements start out null
                continue;
            }
            // Puts the type byte back, as readValue reads it itself.
            --pos_;
            readValue(array->elements[i], static_cast<int64_t>(i));
            ++i;
        }
        return Value::array(array);
    }

    // Copies each target into its waiting slot. A target is never itself a pending reference,
    // because only strings, objects and arrays are given ids, so one pass in any order is enough.
    void resolveReferences() {
        for (const Fixup& f : fixups_) {
            const Value* target = ids_.find(f.id);
            if (target == nullptr) {
                // Elements are told by their index and members by name, since Scope leaves the
                // member name empty inside arrays.
                std::string where = f.element >= 0 ? "array element " + std::to_string(f.element) : "a member";
                if (!f.member.empty()) where = "member '" + std::string(f.member) + "'";
                if (!f.klass.empty()) where += " of class '" + std::string(f.klass) + "'";
                throw Failure{"malformed stream: " + where + " refers to object " + std::to_string(f.id) +
                              ", which the stream never defines"};
            }
            // A reference shares what it refers to: objects, arrays and texts alike are pointers.
            *f.slot = *target;
        }
    }

    // Either the document's own copy or the caller's bytes, depending on keep.
    std::span<const uint8_t> bytes_;
    const ReaderOptions& options_;
    Document& doc_;
    size_t maxObjects_ = 0;
    uint64_t maxElements_ = 0;
    size_t maxMemory_ = 0;
    // Never beyond the end of bytes_, as need runs before each advance; left() relies on this.
    size_t pos_ = 0;
    size_t defined_ = 0;
    uint64_t elements_ = 0;
    int depth_ = 0;
    bool inMember_ = false;
    std::string_view member_;
    std::string_view class_;
    SmallTable<int32_t, std::string_view> libraries_;
    // Keyed by the id of the object whose record first described the class.
    SmallTable<int32_t, Metadata> metadata_;
    SmallTable<int32_t, Value, 32> ids_;
    std::vector<Fixup> fixups_;
};

}  // namespace

// The document keeps its own copy of the bytes, so the caller may release them afterwards. On
// failure the result carries only the error, and the partly built document is dropped.
ReadResult read(std::span<const uint8_t> bytes, const ReaderOptions& options) {
    ReadResult result;
    Document doc;
    Reader reader(doc, bytes, options, true);
    result.error = reader.run();
    if (result.error.empty()) {
        result.consumed = reader.consumed();
        result.document.emplace(std::move(doc));
    }
    return result;
}

// Makes no copy: names and texts point into bytes, which must outlive the document. Returns an
// empty string on success.
std::string readInto(Document& doc, std::span<const uint8_t> bytes, const ReaderOptions& options) {
    return Reader(doc, bytes, options, false).run();
}

}  // namespace nrbf
