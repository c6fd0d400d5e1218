#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/nrbf/NrbfValue.h"

// The core library's collections as BinaryFormatter lays them out: List`1 (_items, _size,
// _version), Dictionary`2 (Version, Comparer, HashSize, KeyValuePairs of KeyValuePair`2 structs
// with key and value) and enums (a struct with one member value__).
namespace nrbf {

inline constexpr std::string_view kListClass = "System.Collections.Generic.List";
inline constexpr std::string_view kDictionaryClass = "System.Collections.Generic.Dictionary";
inline constexpr std::string_view kPairClass = "System.Collections.Generic.KeyValuePair";

// A List<T>'s names and member types, worked out once. elementType's names must outlive it.
class ListType {
public:
    ListType(std::string_view qualifiedElement, TypeInfo elementType);
    ListType(const ListType&) = delete;
    ListType& operator=(const ListType&) = delete;

    const std::string& className() const { return className_; }
    const TypeInfo& elementType() const { return elementType_; }
    std::span<const TypeInfo> memberTypes() const { return memberTypes_; }

private:
    std::string className_;
    TypeInfo elementType_;
    std::array<TypeInfo, 3> memberTypes_;
};

// A List<T> of the given items. The backing array has the capacity that adding the items one at
// a time gives (0, 4, 8, 16, ...).
Value makeList(Document& doc, const ListType& type, std::span<const Value> items);
// The same for a one-off list: the document keeps the names.
Value makeList(Document& doc, std::string_view qualifiedElement, const TypeInfo& elementType,
               std::span<const Value> items);
// The first _size items of a List`1; false and a reason when the value is not one.
bool readList(const Value& list, std::span<const Value>& items, std::string& error);

// A Dictionary<K, V>'s names and member types, worked out once. keyType's and valueType's names
// must outlive it.
class DictionaryType {
public:
    DictionaryType(std::string qualifiedKey, std::string qualifiedValue, TypeInfo keyType, TypeInfo valueType,
                   std::string comparerClass);
    DictionaryType(const DictionaryType&) = delete;
    DictionaryType& operator=(const DictionaryType&) = delete;

    const std::string& className() const { return className_; }
    const std::string& comparerClass() const { return comparerClass_; }
    const std::string& pairClass() const { return pairName_; }
    std::span<const TypeInfo> memberTypes(bool withPairs) const {
        return std::span<const TypeInfo>(dictMembers_).first(withPairs ? 4 : 3);
    }
    std::span<const TypeInfo> pairMemberTypes() const { return pairMembers_; }

private:
    std::string className_;
    std::string comparerClass_;
    std::string pairName_;
    std::string pairArrayName_;
    std::array<TypeInfo, 4> dictMembers_;
    std::array<TypeInfo, 2> pairMembers_;
};
std::string genericEqualityComparer(std::string_view qualifiedKey);
std::string enumEqualityComparer(std::string_view qualifiedKey);

// A Dictionary<K, V> holding the pairs in the given (insertion) order.
Value makeDictionary(Document& doc, const DictionaryType& type, std::span<const std::pair<Value, Value>> pairs);

// One stored slot of a Dictionary: its key and value, or, when the slot holds something other than
// a KeyValuePair with key and value, what it holds.
struct DictionaryEntry {
    Value key;
    Value value;
    bool pair = false;
    Value slot;
};
// The entries of a Dictionary`2 in stored order; false and a reason when the value is not one.
bool readDictionary(const Value& dictionary, std::vector<DictionaryEntry>& entries, std::string& error);
// The bucket count a Dictionary has after count additions to a new one (its HashSize).
int32_t dictionaryHashSize(size_t count);

// An enum value of a user type: className without assembly, library its assembly's name. Both
// names must outlive the document.
Value makeEnum(Document& doc, std::string_view className, std::string_view library, int32_t value);
// The value__ of an enum struct; empty when the value is not one.
std::optional<int32_t> enumValue(const Value& value);

// One-line description of what a value is, for error messages: "Int32", "string", "null",
// "object of class 'X'", "array".
std::string describe(const Value& value);

}  // namespace nrbf
