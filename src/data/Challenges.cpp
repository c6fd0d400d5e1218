#include "data/Challenges.h"

#include "data/RecordFormat.h"
#include "platform/services/NrbfCollections.h"

namespace {
const std::string& stringType() {
    static const std::string name = nrbf::qualified("System.String");
    return name;
}
}  // namespace

nrbf::Document toNrbf(const Challenges& record) {
    nrbf::Document doc;
    nrbf::ClassObject* o = makeRecord(doc, "Challenges");
    std::vector<nrbf::Value> items;
    items.reserve(record.list.size());
    for (const std::string& id : record.list) items.push_back(nrbf::Value::string(id));
    o->members = {{"list", nrbf::makeList(doc, stringType(), nrbf::TypeInfo::string(), std::move(items))}};
    return doc;
}

bool fromNrbf(const nrbf::Value& root, Challenges& record, std::string& error) {
    const nrbf::ClassObject* o = expectRecordClass(root, "Challenges", error);
    const nrbf::Value* list = o ? requireMember(*o, "list", error) : nullptr;
    if (list == nullptr) return false;
    std::vector<nrbf::Value> items;
    if (!nrbf::readList(*list, items, error)) {
        error = "Challenges member 'list': " + error;
        return false;
    }
    Challenges read;
    read.list.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].isNull()) {
            read.list.emplace_back();
            continue;
        }
        const std::string* id = items[i].asString();
        if (id == nullptr || !items[i].isString()) {
            error = "Challenges member 'list' item " + std::to_string(i) + " is " + nrbf::describe(items[i]) + ", not a string";
            return false;
        }
        read.list.push_back(*id);
    }
    record = std::move(read);
    return true;
}
