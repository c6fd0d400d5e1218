/*
 * Builds and takes apart the graph objects that stand for lists, dictionaries and enums. The make
 * functions allocate objects and arrays in a Document and fill the members in the same order as
 * the member types that ListType and DictionaryType lay down, so the two orders must change
 * together. The read functions go the other way: they check the class name and the shape of the
 * members before handing anything out, and explain a mismatch with the help of describe.
 */
#include "platform/nrbf/NrbfCollections.h"

#include <algorithm>

namespace nrbf {
namespace {

// The core library's table of bucket counts, then odd numbers tested for primality.
constexpr int32_t kPrimes[] = {
    3,      7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
    131,    163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
    1327,   1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
    12143,  14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
    108631, 130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
    968897, 1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};

// Trial division by odd numbers up to the square root. n must be above 1, which holds because
// primeAtLeast asks only about numbers past its table; 64-bit arithmetic keeps d * d from
// overflowing there.
bool isPrime(int64_t n) {
    if (n % 2 == 0) return n == 2;
    for (int64_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0) return false;
    }
    return true;
}

// Gives the first table entry not below min, so 0 gives 3 and 14 gives 17.
int64_t primeAtLeast(int64_t min) {
    for (int32_t p : kPrimes) {
        if (p >= min) return p;
    }
    // Setting the lowest bit makes the start odd, and steps of two keep it so. A prime that is one
    // more than a multiple of 101 is passed over.
    for (int64_t n = min | 1;; n += 2) {
        if (isPrime(n) && (n - 1) % 101 != 0) return n;
    }
}

// Compares base names, so that one constant such as kListClass matches a list whatever its type
// arguments are. Null when the value is no object or is of another class.
const ClassObject* classNamed(const Value& v, std::string_view base) {
    const ClassObject* o = v.asObject();
    return o != nullptr && baseName(o->className) == base ? o : nullptr;
}

}  // namespace

std::string describe(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null:
            return "null";
        case Value::Kind::Primitive:
            return std::string(primitiveName(value.primitiveType()));
        case Value::Kind::String:
            return "string";
        case Value::Kind::Object:
            return "object of class '" + std::string(baseName(value.asObject()->className)) + "'";
        case Value::Kind::Array:
            return "array";
    }
    return "value";
}

namespace {

// The declared type of a list's _items member. Strings and primitives have array types of their
// own; any other element, classes included, is declared as an object array.
TypeInfo itemsTypeOf(const TypeInfo& elementType) {
    if (elementType.type == BinaryType::String) return TypeInfo::stringArray();
    if (elementType.type == BinaryType::Primitive) return TypeInfo::primitiveArray(elementType.primitive);
    return TypeInfo::objectArray();
}

Value listOf(Document& doc, std::string_view className, const TypeInfo& elementType,
             std::span<const TypeInfo> memberTypes, std::span<const Value> items) {
    // Five items take the capacity from 0 to 4 to 8, and the last three slots keep what makeArray
    // gave them. The capacity is never below the item count, which the copy below relies on.
    size_t capacity = 0;
    while (capacity < items.size()) capacity = capacity == 0 ? 4 : capacity * 2;
    const auto size = static_cast<int32_t>(items.size());
    ArrayObject* array = doc.makeArray(elementType, static_cast<int32_t>(capacity));
    std::copy(items.begin(), items.end(), array->elements.begin());
    // _version equals the size, as if each item had been added once to a new list.
    ClassObject* list = doc.makeObject(
        className, {},
        {{"_items", Value::array(array)}, {"_size", Value::int32(size)}, {"_version", Value::int32(size)}});
    list->memberTypes = memberTypes;
    return Value::object(list);
}

}  // namespace

// The three member types stand in the order _items, _size, _version, which is the order in which
// listOf creates the members.
ListType::ListType(std::string_view qualifiedElement, TypeInfo elementType)
    : className_(genericName(kListClass, {qualifiedElement})),
      elementType_(elementType),
      memberTypes_{itemsTypeOf(elementType), TypeInfo::of(PrimitiveType::Int32), TypeInfo::of(PrimitiveType::Int32)} {}

Value makeList(Document& doc, const ListType& type, std::span<const Value> items) {
    return listOf(doc, type.className(), type.elementType(), type.memberTypes(), items);
}

Value makeList(Document& doc, std::string_view qualifiedElement, const TypeInfo& elementType,
               std::span<const Value> items) {
    const std::string_view className = doc.keep(genericName(kListClass, {qualifiedElement}));
    // A one-off list has no ListType to hold its names and member types, so they go into the
    // document's storage and do not depend on the caller's strings or on this call's locals.
    std::span<TypeInfo> memberTypes = doc.arena().make<TypeInfo>(3);
    memberTypes[0] = itemsTypeOf(elementType);
    memberTypes[1] = memberTypes[2] = TypeInfo::of(PrimitiveType::Int32);
    TypeInfo kept = elementType;
    kept.className = doc.keep(elementType.className);
    kept.library = doc.keep(elementType.library);
    return listOf(doc, className, kept, memberTypes, items);
}

// On success items is a view into the list's own array, not a copy, so it is good only as long as
// that array. On failure items is left as it was and error holds the reason.
bool readList(const Value& value, std::span<const Value>& items, std::string& error) {
    const ClassObject* list = classNamed(value, kListClass);
    if (list == nullptr) {
        error = "expected a List, found " + describe(value);
        return false;
    }
    const Value* array = list->find("_items");
    const Value* size = list->find("_size");
    if (array == nullptr || size == nullptr || !size->asInt32()) {
        error = "List has no _items array or no Int32 _size";
        return false;
    }
    const ArrayObject* a = array->asArray();
    if (a == nullptr) {
        error = "List's _items is " + describe(*array) + ", not an array";
        return false;
    }
    const int32_t n = *size->asInt32();
    // The sign is tested before the cast, which would turn a negative size into a huge one. With 4
    // slots a _size of 3 gives the first three, and a _size of 5 is refused.
    if (n < 0 || static_cast<size_t>(n) > a->elements.size()) {
        error =
            "List's _size " + std::to_string(n) + " does not fit its " + std::to_string(a->elements.size()) + " slots";
        return false;
    }
    items = std::span<const Value>(a->elements).first(static_cast<size_t>(n));
    return true;
}

std::string genericEqualityComparer(std::string_view qualifiedKey) {
    return genericName("System.Collections.Generic.GenericEqualityComparer", {qualifiedKey});
}

std::string enumEqualityComparer(std::string_view qualifiedKey) {
    return genericName("System.Collections.Generic.EnumEqualityComparer", {qualifiedKey});
}

// Replays the growth: start with 3 buckets and, while the count does not fit, go to the first
// prime at or above twice the size. Ten entries go 3, 7, 17; three entries stay at 3 because a
// full table does not grow yet.
int32_t dictionaryHashSize(size_t count) {
    if (count == 0) return 0;
    int64_t buckets = primeAtLeast(0);
    while (static_cast<int64_t>(count) > buckets) buckets = primeAtLeast(2 * buckets);
    return static_cast<int32_t>(buckets);
}

DictionaryType::DictionaryType(std::string qualifiedKey, std::string qualifiedValue, TypeInfo keyType,
                               TypeInfo valueType, std::string comparerClass)
    : className_(genericName(kDictionaryClass, {qualifiedKey, qualifiedValue})),
      comparerClass_(std::move(comparerClass)),
      pairName_(genericName(kPairClass, {qualifiedKey, qualifiedValue})),
      pairArrayName_(pairName_ + "[]") {
    // The comparer and pair array types are named by this object's own strings, so they are set
    // once those strings exist. pairArrayName_ is built from pairName_ and must stay declared
    // after it.
    dictMembers_ = {TypeInfo::of(PrimitiveType::Int32), TypeInfo::systemClass(comparerClass_),
                    TypeInfo::of(PrimitiveType::Int32), TypeInfo::systemClass(pairArrayName_)};
    pairMembers_ = {keyType, valueType};
}

Value makeDictionary(Document& doc, const DictionaryType& type, std::span<const std::pair<Value, Value>> pairs) {
    const auto count = static_cast<int32_t>(pairs.size());
    ClassObject* comparer = doc.makeObject(type.comparerClass(), {});
    // An empty dictionary has no buckets, and BinaryFormatter leaves the pairs out altogether.
    ClassObject* dict = doc.makeObject(type.className(), {}, pairs.empty() ? 3 : 4);
    // Three types for an empty dictionary and four otherwise, to match the number of members just
    // made. The indexes below follow the order of dictMembers_.
    dict->memberTypes = type.memberTypes(!pairs.empty());
    dict->members[0] = {"Version", Value::int32(count)};
    dict->members[1] = {"Comparer", Value::object(comparer)};
    dict->members[2] = {"HashSize", Value::int32(dictionaryHashSize(pairs.size()))};
    if (pairs.empty()) return Value::object(dict);

    ArrayObject* array = doc.makeArray(TypeInfo::systemClass(type.pairClass()), count);
    for (size_t i = 0; i < pairs.size(); ++i) {
        ClassObject* pair = doc.makeObject(type.pairClass(), {}, {{"key", pairs[i].first}, {"value", pairs[i].second}});
        pair->valueType = true;
        pair->memberTypes = type.pairMemberTypes();
        array->elements[i] = Value::object(pair);
    }
    dict->members[3] = {"KeyValuePairs", Value::array(array)};
    return Value::object(dict);
}

// A value that is no Dictionary leaves entries untouched; past that check the old contents are
// dropped. A slot that is not a proper pair does not fail the read: it is kept with pair false, so
// that entries line up with the stored slots.
bool readDictionary(const Value& value, std::vector<DictionaryEntry>& entries, std::string& error) {
    const ClassObject* dict = classNamed(value, kDictionaryClass);
    if (dict == nullptr) {
        error = "expected a Dictionary, found " + describe(value);
        return false;
    }
    entries.clear();
    const Value* stored = dict->find("KeyValuePairs");
    if (stored == nullptr || stored->isNull()) return true;  // never held anything
    const ArrayObject* array = stored->asArray();
    if (array == nullptr) {
        error = "Dictionary's KeyValuePairs is " + describe(*stored) + ", not an array";
        return false;
    }
    entries.reserve(array->elements.size());
    for (const Value& element : array->elements) {
        DictionaryEntry entry;
        entry.slot = element;
        const ClassObject* pair = classNamed(element, kPairClass);
        const Value* key = pair ? pair->find("key") : nullptr;
        const Value* data = pair ? pair->find("value") : nullptr;
        if (key != nullptr && data != nullptr) {
            entry.key = *key;
            entry.value = *data;
            entry.pair = true;
        }
        entries.push_back(entry);
    }
    return true;
}

Value makeEnum(Document& doc, std::string_view className, std::string_view library, int32_t value) {
    // Static, so that the member types last beyond this call.
    static constexpr TypeInfo kEnumMembers[] = {TypeInfo::of(PrimitiveType::Int32)};
    ClassObject* e = doc.makeObject(className, library, {{"value__", Value::int32(value)}});
    e->valueType = true;
    e->memberTypes = kEnumMembers;
    return Value::object(e);
}

// Goes by shape alone, not by class name: exactly one member, called value__. It is also empty
// when that member does not hold an Int32.
std::optional<int32_t> enumValue(const Value& value) {
    const ClassObject* e = value.asObject();
    if (e == nullptr || e->members.size() != 1 || e->members[0].name != "value__") return std::nullopt;
    return e->members[0].value.asInt32();
}

}  // namespace nrbf
