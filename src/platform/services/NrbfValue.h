#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/services/NrbfTypes.h"

// The value model of a decoded object graph. Objects and arrays live in their Document and are
// shared by pointer, so references (including cycles) cost nothing and free nothing twice.
namespace nrbf {

struct ClassObject;
struct ArrayObject;

class Value {
public:
    enum class Kind { Null, Primitive, String, Object, Array };

    Value() = default;
    static Value boolean(bool v) { return Value(PrimitiveType::Boolean, int64_t{v}); }
    static Value int32(int32_t v) { return Value(PrimitiveType::Int32, int64_t{v}); }
    // Signed kinds (SByte, Int16, Int32, Int64, Char as a code point, TimeSpan, DateTime ticks).
    static Value signedOf(PrimitiveType type, int64_t v) { return Value(type, v); }
    // Unsigned kinds (Byte, UInt16, UInt32, UInt64).
    static Value unsignedOf(PrimitiveType type, uint64_t v) { return Value(type, v); }
    static Value floating(PrimitiveType type, double v) { return Value(type, v); }
    static Value decimal(std::string text) { return Value(PrimitiveType::Decimal, std::move(text)); }
    static Value string(std::string text) { return Value(PrimitiveType::None, std::move(text)); }
    static Value object(const ClassObject* o) { return Value(o); }
    static Value array(const ArrayObject* a) { return Value(a); }

    Kind kind() const;
    PrimitiveType primitiveType() const { return primitive_; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isString() const { return kind() == Kind::String; }

    // Typed reads: empty unless the value has exactly that kind.
    std::optional<bool> asBool() const;
    std::optional<int32_t> asInt32() const;
    std::optional<int64_t> asSigned() const;    // any signed kind
    std::optional<uint64_t> asUnsigned() const; // any unsigned kind
    std::optional<double> asDouble() const;     // Single, Double
    const std::string* asString() const;        // String, or the text of a Decimal
    const ClassObject* asObject() const;
    const ArrayObject* asArray() const;

    bool operator==(const Value& other) const;  // identity for objects and arrays

private:
    using Data = std::variant<std::monostate, int64_t, uint64_t, double, std::string, const ClassObject*,
                              const ArrayObject*>;
    template <class V>
    Value(PrimitiveType p, V v) : primitive_(p), data_(std::move(v)) {}
    explicit Value(const ClassObject* o) : data_(o) {}
    explicit Value(const ArrayObject* a) : data_(a) {}

    PrimitiveType primitive_ = PrimitiveType::None;
    Data data_;
};

struct Member {
    std::string name;
    Value value;
};

struct ClassObject {
    std::string className;
    std::string library;              // empty for system classes (the core library)
    std::vector<TypeInfo> memberTypes; // one per member when the stream carried them, else empty
    std::vector<Member> members;
    // A struct (KeyValuePair, an enum): written inline where it is used rather than referenced.
    bool valueType = false;

    const Value* find(std::string_view name) const;
};

struct ArrayObject {
    BinaryArrayType arrayType = BinaryArrayType::Single;
    std::vector<int32_t> lengths;     // one per dimension
    std::vector<int32_t> lowerBounds; // empty unless an offset array type
    TypeInfo elementType;
    std::vector<Value> elements;      // row-major for rectangular arrays
};

// Owns every object and array of one graph.
class Document {
public:
    ClassObject* makeObject(std::string className, std::string library);
    ArrayObject* makeArray(TypeInfo elementType, int32_t length);
    ArrayObject* makeArray(ArrayObject prototype);

    Value root;

    size_t objectCount() const { return objects_.size(); }
    size_t arrayCount() const { return arrays_.size(); }

private:
    std::vector<std::unique_ptr<ClassObject>> objects_;
    std::vector<std::unique_ptr<ArrayObject>> arrays_;
};

}  // namespace nrbf
