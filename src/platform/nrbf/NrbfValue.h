#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/nrbf/NrbfTypes.h"

// The value model of an object graph. Everything a graph holds lives in its Document's arena and is
// shared by pointer: a reference to an object, an array or a string costs one pointer however large
// the thing it refers to, cycles cost nothing, and nothing is freed twice.
namespace nrbf {

struct ClassObject;
struct ArrayObject;

class Value {
public:
    enum class Kind : uint8_t { Null, Primitive, String, Object, Array };

    constexpr Value() = default;
    static Value boolean(bool v) { return integer(PrimitiveType::Boolean, v ? 1 : 0); }
    static Value int32(int32_t v) { return integer(PrimitiveType::Int32, v); }
    // Signed kinds (SByte, Int16, Int32, Int64, Char as a code point, TimeSpan, DateTime ticks).
    static Value signedOf(PrimitiveType type, int64_t v) { return integer(type, v); }
    // Unsigned kinds (Byte, UInt16, UInt32, UInt64).
    static Value unsignedOf(PrimitiveType type, uint64_t v);
    static Value floating(PrimitiveType type, double v);
    // Text values point at a view that must outlive the value: Document::string and
    // Document::decimal make one that the document keeps.
    static Value string(const std::string_view* text);
    static Value decimal(const std::string_view* text);
    static Value object(const ClassObject* o);
    static Value array(const ArrayObject* a);

    Kind kind() const { return kind_; }
    PrimitiveType primitiveType() const { return primitive_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isString() const { return kind_ == Kind::String; }

    // Typed reads: empty unless the value has exactly that kind.
    std::optional<bool> asBool() const {
        if (kind_ != Kind::Primitive || primitive_ != PrimitiveType::Boolean) return std::nullopt;
        return data_.i != 0;
    }
    std::optional<int32_t> asInt32() const {
        if (kind_ != Kind::Primitive || primitive_ != PrimitiveType::Int32) return std::nullopt;
        return static_cast<int32_t>(data_.i);
    }
    std::optional<int64_t> asSigned() const;           // any signed kind
    std::optional<uint64_t> asUnsigned() const;        // any unsigned kind
    std::optional<double> asDouble() const;            // Single, Double
    std::optional<std::string_view> asString() const;  // String, or the text of a Decimal
    const ClassObject* asObject() const { return kind_ == Kind::Object ? data_.object : nullptr; }
    const ArrayObject* asArray() const { return kind_ == Kind::Array ? data_.array : nullptr; }

    // Equal texts and equal numbers are equal; objects and arrays by identity.
    bool operator==(const Value& other) const;

private:
    static Value integer(PrimitiveType type, int64_t v);

    Kind kind_ = Kind::Null;
    PrimitiveType primitive_ = PrimitiveType::None;
    union Data {
        int64_t i;
        uint64_t u;
        double d;
        const std::string_view* text;
        const ClassObject* object;
        const ArrayObject* array;
    } data_{0};
};

struct Member {
    std::string_view name;
    Value value;
};

struct ClassObject {
    std::string_view className;
    std::string_view library;               // empty for system classes (the core library)
    std::span<const TypeInfo> memberTypes;  // one per member when the stream carried them, else empty
    std::span<Member> members;
    // A struct (KeyValuePair, an enum): written inline where it is used rather than referenced.
    bool valueType = false;

    const Value* find(std::string_view name) const;
};

struct ArrayObject {
    BinaryArrayType arrayType = BinaryArrayType::Single;
    std::span<const int32_t> lengths;      // one per dimension
    std::span<const int32_t> lowerBounds;  // empty unless an offset array type
    TypeInfo elementType;
    std::span<Value> elements;  // row-major for rectangular arrays
};

// Bump allocation for the parts of one graph, all of which are trivially destructible, so the
// whole graph goes in one step with its document.
class Arena {
public:
    Arena() = default;
    // Starts in memory the caller owns, which must outlive the arena and whatever it held.
    explicit Arena(std::span<std::byte> scratch);
    Arena(Arena&&) noexcept = default;
    Arena& operator=(Arena&&) noexcept = default;

    void* allocate(size_t bytes, size_t alignment);
    template <class T>
    std::span<T> make(size_t count) {
        static_assert(std::is_trivially_destructible_v<T>);
        T* p = static_cast<T*>(allocate(sizeof(T) * count, alignof(T)));
        for (size_t i = 0; i < count; ++i) new (p + i) T();
        return {p, count};
    }
    // A copy of text that lives as long as the arena.
    std::string_view keep(std::string_view text);
    // Bytes held in all, for the reader's memory bound.
    size_t held() const { return held_; }

private:
    struct Chunk {
        std::unique_ptr<std::byte[]> owned;  // empty for the caller's scratch
        std::byte* data = nullptr;
        size_t size = 0;
    };
    Chunk& last() { return chunks_.empty() ? first_ : chunks_.back(); }

    Chunk first_;
    std::vector<Chunk> chunks_;  // after the first
    size_t used_ = 0;            // in the last chunk
    size_t held_ = 0;
};

// Owns every part of one graph. Names given to makeObject and makeArray (class, library, member
// names and member types) are not copied: they must be constants or text the document keeps.
class Document {
public:
    Document() = default;
    // A document whose parts start in the caller's scratch memory: for a graph that lives no
    // longer than that memory (encoding or decoding one record on the stack).
    explicit Document(std::span<std::byte> scratch) : arena_(scratch) {}
    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;

    ClassObject* makeObject(std::string_view className, std::string_view library, size_t memberCount = 0);
    ClassObject* makeObject(std::string_view className, std::string_view library,
                            std::initializer_list<Member> members);
    ArrayObject* makeArray(TypeInfo elementType, int32_t length);
    ArrayObject* makeArray(BinaryArrayType arrayType, std::span<const int32_t> lengths,
                           std::span<const int32_t> lowerBounds, TypeInfo elementType, size_t elementCount);
    // Replaces an object's members by a copy of these.
    void setMembers(ClassObject& object, std::initializer_list<Member> members);
    // A string value whose text the document keeps a copy of.
    Value string(std::string_view text);
    // A string value over text that already outlives the document (a constant, or text kept).
    Value stringView(std::string_view kept);
    Value decimal(std::string_view text);
    std::string_view keep(std::string_view text) { return arena_.keep(text); }
    Arena& arena() { return arena_; }

    Value root;

    size_t objectCount() const { return objects_; }
    size_t arrayCount() const { return arrays_; }

private:
    Arena arena_;
    size_t objects_ = 0;
    size_t arrays_ = 0;
};

}  // namespace nrbf
