#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The enumerations and type descriptions of the .NET Remoting binary format (MS-NRBF).
namespace nrbf {

enum class RecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
    None = 0,  // not a primitive; never on the wire
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

enum class BinaryArrayType : uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// How a member or array element is typed: the BinaryType and its additional information. The
// names are views: of the stream a Document was read from, of text the Document keeps, or of
// constants.
struct TypeInfo {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive, PrimitiveArray
    std::string_view className;                     // SystemClass, Class
    std::string_view library;                       // Class: the library's name

    static constexpr TypeInfo of(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static constexpr TypeInfo string() { return {BinaryType::String, PrimitiveType::None, {}, {}}; }
    static constexpr TypeInfo object() { return {BinaryType::Object, PrimitiveType::None, {}, {}}; }
    static constexpr TypeInfo stringArray() { return {BinaryType::StringArray, PrimitiveType::None, {}, {}}; }
    static constexpr TypeInfo objectArray() { return {BinaryType::ObjectArray, PrimitiveType::None, {}, {}}; }
    static constexpr TypeInfo primitiveArray(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, {}}; }
    static constexpr TypeInfo systemClass(std::string_view name) {
        return {BinaryType::SystemClass, PrimitiveType::None, name, {}};
    }
    static constexpr TypeInfo userClass(std::string_view name, std::string_view lib) {
        return {BinaryType::Class, PrimitiveType::None, name, lib};
    }
    bool operator==(const TypeInfo&) const = default;
};

bool isValidPrimitive(uint8_t code);
std::string_view primitiveName(PrimitiveType type);
// Bytes the value takes on the wire; 0 for the variable-length ones (Char, Decimal).
int primitiveSize(PrimitiveType type);

// The core library as BinaryFormatter names it in assembly-qualified type names.
inline constexpr std::string_view kCoreLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// "System.String" -> "System.String, mscorlib, Version=4.0.0.0, ...".
std::string qualified(std::string_view typeName, std::string_view library = kCoreLibrary);
// "System.Collections.Generic.List`1" + {qualified args} -> "...List`1[[arg],[arg]]".
std::string genericName(std::string_view baseName, std::initializer_list<std::string_view> qualifiedArgs);
// The name before the generic arity: "KVStore`2[[...]]" -> "KVStore"; namespaces are kept.
std::string_view baseName(std::string_view className);
// The type names of a generic class's arguments, without their assemblies:
// "KVStore`2[[ItemType, Ringhop, ...],[System.String, mscorlib, ...]]" -> {"ItemType", "System.String"}.
std::vector<std::string_view> genericArguments(std::string_view className);

// Appends a code point as UTF-8 to a byte or char container (a Char's bytes on the wire).
template <class Bytes>
void appendUtf8(Bytes& out, uint32_t cp) {
    using Unit = typename Bytes::value_type;
    auto put = [&out](uint32_t b) { out.push_back(static_cast<Unit>(b)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xc0 | (cp >> 6));
        put(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        put(0xe0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3f));
        put(0x80 | (cp & 0x3f));
    } else {
        put(0xf0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3f));
        put(0x80 | ((cp >> 6) & 0x3f));
        put(0x80 | (cp & 0x3f));
    }
}

}  // namespace nrbf
