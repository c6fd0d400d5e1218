#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/NrbfValue.h"

// The core library's collections as BinaryFormatter lays them out: List`1 (_items, _size,
// _version), Dictionary`2 (Version, Comparer, HashSize, KeyValuePairs of KeyValuePair`2 structs
// with key and value) and enums (a struct with one member value__).
namespace nrbf {

inline constexpr std::string_view kListClass = "System.Collections.Generic.List";
inline constexpr std::string_view kDictionaryClass = "System.Collections.Generic.Dictionary";
inline constexpr std::string_view kPairClass = "System.Collections.Generic.KeyValuePair";

// A List<T> of the given items; qualifiedElement is T's assembly-qualified name. The backing
// array has the capacity that adding the items one at a time gives (0, 4, 8, 16, ...).
Value makeList(Document& doc, std::string_view qualifiedElement, const TypeInfo& elementType, std::vector<Value> items);
// The first _size items of a List`1; false and a reason when the value is not one.
bool readList(const Value& list, std::vector<Value>& items, std::string& error);

struct DictionaryType {
    std::string qualifiedKey;    // "System.String, mscorlib, ..."
    std::string qualifiedValue;
    TypeInfo keyType;
    TypeInfo valueType;
    std::string comparerClass;   // the system class name of the key comparer
};
std::string genericEqualityComparer(std::string_view qualifiedKey);
std::string enumEqualityComparer(std::string_view qualifiedKey);

// A Dictionary<K, V> holding the pairs in the given (insertion) order.
Value makeDictionary(Document& doc, const DictionaryType& type, const std::vector<std::pair<Value, Value>>& pairs);
// The pairs of a Dictionary`2 in stored order; false and a reason when the value is not one.
bool readDictionary(const Value& dictionary, std::vector<std::pair<Value, Value>>& pairs, std::string& error);
// The bucket count a Dictionary has after count additions to a new one (its HashSize).
int32_t dictionaryHashSize(size_t count);

// An enum value of a user type: className without assembly, library its assembly's name.
Value makeEnum(Document& doc, std::string className, std::string library, int32_t value);
// The value__ of an enum struct; empty when the value is not one.
std::optional<int32_t> enumValue(const Value& value);

// One-line description of what a value is, for error messages: "Int32", "string", "null",
// "object of class 'X'", "array".
std::string describe(const Value& value);

}  // namespace nrbf
