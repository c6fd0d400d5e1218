/*
 * Implements the tagged values of an object graph and the arena that holds their parts. A Value's
 * kind and primitive type decide which union member is meaningful, so the factories set them
 * together and the typed reads check them first. Document builds objects, arrays and texts by
 * taking memory from its Arena, which hands out space from the newest chunk and adds another when
 * that is full. Nothing is released singly: replaced or abandoned parts stay until the arena goes.
 */
#include "platform/nrbf/NrbfValue.h"

#include <algorithm>
#include <cstring>

namespace nrbf {

Value Value::integer(PrimitiveType type, int64_t v) {
    Value out;
    out.kind_ = Kind::Primitive;
    out.primitive_ = type;
    out.data_.i = v;
    return out;
}

Value Value::unsignedOf(PrimitiveType type, uint64_t v) {
    Value out;
    out.kind_ = Kind::Primitive;
    out.primitive_ = type;
    out.data_.u = v;
    return out;
}

// A Single is held widened to double, which is exact, so both floating types share one union
// member.
Value Value::floating(PrimitiveType type, double v) {
    Value out;
    out.kind_ = Kind::Primitive;
    out.primitive_ = type;
    out.data_.d = v;
    return out;
}

// The pointer must not be null: unlike object and array, no Null value is made from it, and
// asString dereferences it.
Value Value::string(const std::string_view* text) {
    Value out;
    out.kind_ = Kind::String;
    out.data_.text = text;
    return out;
}

Value Value::decimal(const std::string_view* text) {
    Value out;
    out.kind_ = Kind::Primitive;
    out.primitive_ = PrimitiveType::Decimal;
    out.data_.text = text;
    return out;
}

// A null pointer becomes an ordinary Null value, so a value of kind Object always has an object
// behind it.
Value Value::object(const ClassObject* o) {
    Value out;
    out.kind_ = o ? Kind::Object : Kind::Null;
    out.data_.object = o;
    return out;
}

Value Value::array(const ArrayObject* a) {
    Value out;
    out.kind_ = a ? Kind::Array : Kind::Null;
    out.data_.array = a;
    return out;
}

namespace {

bool isUnsigned(PrimitiveType t) {
    return t == PrimitiveType::Byte || t == PrimitiveType::UInt16 || t == PrimitiveType::UInt32 ||
           t == PrimitiveType::UInt64;
}

bool isFloating(PrimitiveType t) { return t == PrimitiveType::Single || t == PrimitiveType::Double; }

}  // namespace

std::optional<int64_t> Value::asSigned() const {
    // Works by exclusion, which leaves the integers, Char, TimeSpan and DateTime. Nothing is
    // converted: a Byte holding 5 yields nullopt here and 5 from asUnsigned.
    if (kind_ != Kind::Primitive || primitive_ == PrimitiveType::Boolean || primitive_ == PrimitiveType::Decimal ||
        isUnsigned(primitive_) || isFloating(primitive_)) {
        return std::nullopt;
    }
    return data_.i;
}

std::optional<uint64_t> Value::asUnsigned() const {
    if (kind_ != Kind::Primitive || !isUnsigned(primitive_)) return std::nullopt;
    return data_.u;
}

std::optional<double> Value::asDouble() const {
    if (kind_ != Kind::Primitive || !isFloating(primitive_)) return std::nullopt;
    return data_.d;
}

std::optional<std::string_view> Value::asString() const {
    if (kind_ == Kind::String || (kind_ == Kind::Primitive && primitive_ == PrimitiveType::Decimal)) return *data_.text;
    return std::nullopt;
}

bool Value::operator==(const Value& other) const {
    // The primitive types must match too, so Int32 5 and Int64 5 are unequal.
    if (kind_ != other.kind_ || primitive_ != other.primitive_) return false;
    switch (kind_) {
        case Kind::Null:
            return true;
        case Kind::String:
            return *data_.text == *other.data_.text;
        case Kind::Object:
            return data_.object == other.data_.object;
        case Kind::Array:
            return data_.array == other.data_.array;
        case Kind::Primitive:
            break;
    }
    // Decimals compare as text: "1.0" and "1.00" differ. The floating comparison below follows the
    // usual rules, so NaN is unequal even to itself.
    if (primitive_ == PrimitiveType::Decimal) return *data_.text == *other.data_.text;
    if (isFloating(primitive_)) return data_.d == other.data_.d;
    return data_.i == other.data_.i;
}

// Linear search; the first of several members with the same name wins. A null pointer means no
// such member, whereas a member holding null gives a pointer to a Null value.
const Value* ClassObject::find(std::string_view name) const {
    for (const Member& m : members) {
        if (m.name == name) return &m.value;
    }
    return nullptr;
}

// --- arena ---------------------------------------------------------------------------------------

namespace {
constexpr size_t kFirstChunk = 1024;
// Caps the doubling (1024, 2048, 4096 and so on), not a single request, which may be larger.
constexpr size_t kLargestGrowth = 1u << 20;
}  // namespace

Arena::Arena(std::span<std::byte> scratch) {
    // The scratch becomes the first chunk without an owner, so it is not freed here. used_ then
    // skips to the first aligned byte: with 16-byte alignment, an address 5 past a boundary gives
    // 11, and the outer remainder turns 16 into 0 for one already aligned.
    first_.data = scratch.data();
    first_.size = scratch.size();
    // Aligned as the first allocation needs.
    used_ = (alignof(std::max_align_t) - reinterpret_cast<uintptr_t>(scratch.data()) % alignof(std::max_align_t)) %
            alignof(std::max_align_t);
    held_ = scratch.size();
}

void* Arena::allocate(size_t bytes, size_t alignment) {
    Chunk& current = last();
    if (current.data != nullptr) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(current.data);
        // Rounds the address itself up, not just the offset, as scratch may start anywhere. The
        // mask needs a power of two: from an aligned base, used_ 13 with alignment 8 gives (13 +
        // 7) & ~7 = 16.
        const size_t at = static_cast<size_t>(((base + used_ + alignment - 1) & ~(uintptr_t{alignment} - 1)) - base);
        // Testing at first keeps the subtraction from wrapping when padding has already passed the
        // end of the chunk.
        if (at <= current.size && bytes <= current.size - at) {
            used_ = at + bytes;
            return current.data + at;
        }
    }
    // The unused tail of the current chunk is given up, since later calls look at the last chunk
    // alone.
    const size_t grown = current.data == nullptr ? kFirstChunk : std::min(current.size * 2, kLargestGrowth);
    const size_t size = std::max(grown, bytes + alignment);
    Chunk chunk;
    // Left uninitialised, as every byte is written before it is read (the web build's library
    // has no make_unique_for_overwrite).
    chunk.owned = std::unique_ptr<std::byte[]>(new std::byte[size]);
    chunk.data = chunk.owned.get();
    chunk.size = size;
    held_ += size;
    // An arena without scratch fills first_ before using the list. When the vector regrows, it
    // moves the chunk records but not their bytes, so pointers already handed out stay valid.
    if (first_.data == nullptr) {
        first_ = std::move(chunk);
    } else {
        chunks_.push_back(std::move(chunk));
    }
    // new[] of bytes is aligned for any fundamental type.
    used_ = bytes;
    return last().data;
}

std::string_view Arena::keep(std::string_view text) {
    // Empty text costs no allocation and returns a view with a null data pointer. Other copies
    // carry no terminating zero, so use the size.
    if (text.empty()) return {};
    char* p = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(p, text.data(), text.size());
    return {p, text.size()};
}

// --- document ------------------------------------------------------------------------------------

ClassObject* Document::makeObject(std::string_view className, std::string_view library, size_t memberCount) {
    ClassObject* o = &arena_.make<ClassObject>(1)[0];
    o->className = className;
    o->library = library;
    // New members start nameless and Null for the caller to fill in; with a count of 0 the span
    // stays empty.
    if (memberCount > 0) o->members = arena_.make<Member>(memberCount);
    ++objects_;
    return o;
}

ClassObject* Document::makeObject(std::string_view className, std::string_view library,
                                  std::initializer_list<Member> members) {
    ClassObject* o = makeObject(className, library, members.size());
    std::copy(members.begin(), members.end(), o->members.begin());
    return o;
}

void Document::setMembers(ClassObject& object, std::initializer_list<Member> members) {
    // The old members stay in the arena, so pointers from an earlier find still read the old
    // values. memberTypes is left alone and has to be kept in step by the caller.
    object.members = arena_.make<Member>(members.size());
    std::copy(members.begin(), members.end(), object.members.begin());
}

ArrayObject* Document::makeArray(TypeInfo elementType, int32_t length) {
    // A negative length is treated as 0. The local array may go out of scope because the overload
    // called next copies it.
    const int32_t lengths[] = {length < 0 ? 0 : length};
    return makeArray(BinaryArrayType::Single, lengths, {}, elementType, static_cast<size_t>(lengths[0]));
}

ArrayObject* Document::makeArray(BinaryArrayType arrayType, std::span<const int32_t> lengths,
                                 std::span<const int32_t> lowerBounds, TypeInfo elementType, size_t elementCount) {
    ArrayObject* a = &arena_.make<ArrayObject>(1)[0];
    a->arrayType = arrayType;
    std::span<int32_t> ownLengths = arena_.make<int32_t>(lengths.size());
    std::copy(lengths.begin(), lengths.end(), ownLengths.begin());
    a->lengths = ownLengths;
    if (!lowerBounds.empty()) {
        std::span<int32_t> ownBounds = arena_.make<int32_t>(lowerBounds.size());
        std::copy(lowerBounds.begin(), lowerBounds.end(), ownBounds.begin());
        a->lowerBounds = ownBounds;
    }
    a->elementType = elementType;
    // elementCount is taken as given rather than worked out from lengths: a rectangular 2 by 3
    // array needs 6. Elements start as Null.
    a->elements = arena_.make<Value>(elementCount);
    ++arrays_;
    return a;
}

Value Document::string(std::string_view text) { return stringView(arena_.keep(text)); }

Value Document::stringView(std::string_view kept) {
    // The view itself goes in the arena because a Value stores its address; a view on the stack
    // would leave the Value dangling.
    std::string_view* view = &arena_.make<std::string_view>(1)[0];
    *view = kept;
    return Value::string(view);
}

// The text is copied as it stands, with no check that it is a number.
Value Document::decimal(std::string_view text) {
    std::string_view* view = &arena_.make<std::string_view>(1)[0];
    *view = arena_.keep(text);
    return Value::decimal(view);
}

}  // namespace nrbf
