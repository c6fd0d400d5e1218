#include "data/RecordFormat.h"

#include "platform/services/NrbfCollections.h"

const std::string& qualifiedStringType() {
    static const std::string name = nrbf::qualified("System.String");
    return name;
}

const nrbf::ClassObject* expectRecordClass(const nrbf::Value& root, std::string_view className, std::string& error) {
    const nrbf::ClassObject* record = root.asObject();
    if (record == nullptr || nrbf::baseName(record->className) != nrbf::baseName(className)) {
        error = "expected a " + std::string(nrbf::baseName(className)) + " record, found " + nrbf::describe(root);
        return nullptr;
    }
    if (nrbf::genericArguments(record->className) != nrbf::genericArguments(className)) {
        // Same class, other type arguments (a KVStore of other types).
        error = "expected a " + std::string(className) + " record, found " + record->className;
        return nullptr;
    }
    return record;
}

const nrbf::Value* requireMember(const nrbf::ClassObject& record, std::string_view member, std::string& error) {
    const nrbf::Value* value = record.find(member);
    if (value == nullptr) {
        error = std::string(nrbf::baseName(record.className)) + " record has no member '" + std::string(member) + "'";
    }
    return value;
}

bool readInt32Member(const nrbf::ClassObject& record, std::string_view member, int32_t& out, std::string& error) {
    const nrbf::Value* value = requireMember(record, member, error);
    if (value == nullptr) return false;
    if (!value->asInt32()) {
        error = std::string(nrbf::baseName(record.className)) + " member '" + std::string(member) + "' is " +
                nrbf::describe(*value) + ", not Int32";
        return false;
    }
    out = *value->asInt32();
    return true;
}

nrbf::ClassObject* makeRecord(nrbf::Document& doc, std::string className) {
    nrbf::ClassObject* record = doc.makeObject(std::move(className), std::string(kGameLibrary));
    doc.root = nrbf::Value::object(record);
    return record;
}

const nrbf::ReaderOptions& recordReaderOptions() {
    static const nrbf::ReaderOptions options = [] {
        nrbf::ReaderOptions o;
        o.memberTypes = [](std::string_view className, const std::vector<std::string>& names)
            -> std::optional<std::vector<nrbf::TypeInfo>> {
            const bool counters = className == "CoinStore" || className == "LastLevel" || className == "VSStat";
            if (!counters) return std::nullopt;
            return std::vector<nrbf::TypeInfo>(names.size(), nrbf::TypeInfo::of(nrbf::PrimitiveType::Int32));
        };
        return o;
    }();
    return options;
}
