#include "data/KVStore.h"

#include "data/RecordFormat.h"
#include "platform/services/NrbfCollections.h"

namespace {

const std::string& qualifiedString() {
    static const std::string name = nrbf::qualified("System.String");
    return name;
}

const std::string& qualifiedItemType() {
    static const std::string name = nrbf::qualified("ItemType", kGameLibrary);
    return name;
}

const nrbf::DictionaryType& ownedItemsType() {
    static const nrbf::DictionaryType type{qualifiedString(), nrbf::qualified("System.Boolean"),
                                           nrbf::TypeInfo::string(), nrbf::TypeInfo::of(nrbf::PrimitiveType::Boolean),
                                           nrbf::genericEqualityComparer(qualifiedString())};
    return type;
}

const nrbf::DictionaryType& activeTypesType() {
    static const nrbf::DictionaryType type{qualifiedItemType(), qualifiedString(),
                                           nrbf::TypeInfo::userClass("ItemType", std::string(kGameLibrary)),
                                           nrbf::TypeInfo::string(), nrbf::enumEqualityComparer(qualifiedItemType())};
    return type;
}

nrbf::Document encode(const std::string& className, const nrbf::DictionaryType& type,
                      const std::function<void(nrbf::Document&, std::vector<std::pair<nrbf::Value, nrbf::Value>>&)>& pairsOf) {
    nrbf::Document doc;
    nrbf::ClassObject* o = makeRecord(doc, className);
    std::vector<std::pair<nrbf::Value, nrbf::Value>> pairs;
    pairsOf(doc, pairs);
    o->members = {{"dict", nrbf::makeDictionary(doc, type, pairs)}};
    return doc;
}

// The stored pairs of a KVStore record of the given class, with duplicate keys refused.
bool decodePairs(const nrbf::Value& root, const std::string& className,
                 std::vector<std::pair<nrbf::Value, nrbf::Value>>& pairs, std::string& error) {
    const nrbf::ClassObject* o = expectRecordClass(root, className, error);
    const nrbf::Value* dict = o ? requireMember(*o, "dict", error) : nullptr;
    if (dict == nullptr) return false;
    if (!nrbf::readDictionary(*dict, pairs, error)) {
        error = "KVStore member 'dict': " + error;
        return false;
    }
    return true;
}

std::string entryError(size_t i, const char* part, const nrbf::Value& v, const char* expected) {
    return "KVStore member 'dict' entry " + std::to_string(i) + " has a " + part + " of " + nrbf::describe(v) +
           ", expected " + expected;
}

}  // namespace

const std::string& ownedItemsClassName() {
    static const std::string name = nrbf::genericName("KVStore", {qualifiedString(), nrbf::qualified("System.Boolean")});
    return name;
}

const std::string& activeTypesClassName() {
    static const std::string name = nrbf::genericName("KVStore", {qualifiedItemType(), qualifiedString()});
    return name;
}

nrbf::Document toNrbf(const KVStore<std::string, bool>& record) {
    return encode(ownedItemsClassName(), ownedItemsType(), [&](nrbf::Document&, auto& pairs) {
        pairs.reserve(record.dict.size());
        for (const auto& [name, owned] : record.dict) pairs.emplace_back(nrbf::Value::string(name), nrbf::Value::boolean(owned));
    });
}

nrbf::Document toNrbf(const KVStore<ItemType, std::string>& record) {
    return encode(activeTypesClassName(), activeTypesType(), [&](nrbf::Document& doc, auto& pairs) {
        pairs.reserve(record.dict.size());
        for (const auto& [type, name] : record.dict) {
            pairs.emplace_back(nrbf::makeEnum(doc, "ItemType", std::string(kGameLibrary), static_cast<int32_t>(type)),
                               nrbf::Value::string(name));
        }
    });
}

bool fromNrbf(const nrbf::Value& root, KVStore<std::string, bool>& record, std::string& error) {
    std::vector<std::pair<nrbf::Value, nrbf::Value>> pairs;
    if (!decodePairs(root, ownedItemsClassName(), pairs, error)) return false;
    KVStore<std::string, bool> read;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (!pairs[i].first.isString()) {
            error = entryError(i, "key", pairs[i].first, "a string");
            return false;
        }
        if (!pairs[i].second.asBool()) {
            error = entryError(i, "value", pairs[i].second, "Boolean");
            return false;
        }
        if (!read.dict.insert(*pairs[i].first.asString(), *pairs[i].second.asBool())) {
            error = "KVStore member 'dict' holds the key '" + *pairs[i].first.asString() + "' twice";
            return false;
        }
    }
    record = std::move(read);
    return true;
}

bool fromNrbf(const nrbf::Value& root, KVStore<ItemType, std::string>& record, std::string& error) {
    std::vector<std::pair<nrbf::Value, nrbf::Value>> pairs;
    if (!decodePairs(root, activeTypesClassName(), pairs, error)) return false;
    KVStore<ItemType, std::string> read;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const nrbf::ClassObject* key = pairs[i].first.asObject();
        const std::optional<int32_t> raw = nrbf::enumValue(pairs[i].first);
        if (key == nullptr || nrbf::baseName(key->className) != "ItemType" || !raw) {
            error = entryError(i, "key", pairs[i].first, "an ItemType");
            return false;
        }
        const std::optional<ItemType> type = itemTypeFromValue(*raw);
        if (!type) {
            error = "KVStore member 'dict' entry " + std::to_string(i) + " has the unknown ItemType " + std::to_string(*raw);
            return false;
        }
        if (!pairs[i].second.isString()) {
            error = entryError(i, "value", pairs[i].second, "a string");
            return false;
        }
        if (!read.dict.insert(*type, *pairs[i].second.asString())) {
            error = "KVStore member 'dict' holds the key " + std::string(itemTypeName(*type)) + " twice";
            return false;
        }
    }
    record = std::move(read);
    return true;
}
