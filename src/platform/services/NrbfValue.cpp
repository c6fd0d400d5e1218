/*
 * Reads, compares and stores the values of a decoded graph. A Value pairs a variant with a
 * primitive type tag, and the readers consult both where kinds share one C++ type. Document
 * creates and owns the objects and arrays; a Value holds a bare pointer to them, so it must not be
 * followed once the Document is gone.
 */
#include "platform/services/NrbfValue.h"

namespace nrbf {

Value::Kind Value::kind() const {
    // The cases are positions in Data, so reordering that variant breaks this switch. Position 4
    // also needs the tag, because a Decimal is kept as text.
    switch (data_.index()) {
    case 0: return Kind::Null;
    case 4: return primitive_ == PrimitiveType::None ? Kind::String : Kind::Primitive;
    case 5: return Kind::Object;
    case 6: return Kind::Array;
    default: return Kind::Primitive;
    }
}

std::optional<bool> Value::asBool() const {
    if (primitive_ != PrimitiveType::Boolean) return std::nullopt;
    return std::get<int64_t>(data_) != 0;
}

std::optional<int32_t> Value::asInt32() const {
    if (primitive_ != PrimitiveType::Int32) return std::nullopt;
    return static_cast<int32_t>(std::get<int64_t>(data_));
}

std::optional<int64_t> Value::asSigned() const {
    // A Boolean also sits in the int64_t slot and must not pass for a number.
    if (const auto* v = std::get_if<int64_t>(&data_); v && primitive_ != PrimitiveType::Boolean) return *v;
    return std::nullopt;
}

std::optional<uint64_t> Value::asUnsigned() const {
    if (const auto* v = std::get_if<uint64_t>(&data_)) return *v;
    return std::nullopt;
}

std::optional<double> Value::asDouble() const {
    if (const auto* v = std::get_if<double>(&data_)) return *v;
    return std::nullopt;
}

const std::string* Value::asString() const { return std::get_if<std::string>(&data_); }

const ClassObject* Value::asObject() const {
    const auto* v = std::get_if<const ClassObject*>(&data_);
    return v ? *v : nullptr;
}

const ArrayObject* Value::asArray() const {
    const auto* v = std::get_if<const ArrayObject*>(&data_);
    return v ? *v : nullptr;
}

bool Value::operator==(const Value& other) const {
    // The tag keeps Int32 5 apart from Int64 5, though both are held as int64_t.
    return primitive_ == other.primitive_ && data_ == other.data_;
}

const Value* ClassObject::find(std::string_view name) const {
    for (const Member& m : members) {
        if (m.name == name) return &m.value;
    }
    return nullptr;
}

ClassObject* Document::makeObject(std::string className, std::string library) {
    auto object = std::make_unique<ClassObject>();
    object->className = std::move(className);
    object->library = std::move(library);
    objects_.push_back(std::move(object));
    // The pointer survives later growth of objects_, which moves the unique_ptrs and not the
    // objects.
    return objects_.back().get();
}

ArrayObject* Document::makeArray(TypeInfo elementType, int32_t length) {
    ArrayObject array;
    array.lengths = {length};
    array.elementType = std::move(elementType);
    array.elements.resize(static_cast<size_t>(length < 0 ? 0 : length));
    return makeArray(std::move(array));
}

ArrayObject* Document::makeArray(ArrayObject prototype) {
    arrays_.push_back(std::make_unique<ArrayObject>(std::move(prototype)));
    return arrays_.back().get();
}

}  // namespace nrbf
