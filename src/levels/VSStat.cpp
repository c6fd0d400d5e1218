#include "levels/VSStat.h"

#include "data/RecordFormat.h"

nrbf::Document toNrbf(const VSStat& record) {
    nrbf::Document doc;
    nrbf::ClassObject* o = makeRecord(doc, "VSStat");
    o->memberTypes = {nrbf::TypeInfo::of(nrbf::PrimitiveType::Int32), nrbf::TypeInfo::of(nrbf::PrimitiveType::Int32)};
    o->members = {{"vswin", nrbf::Value::int32(record.vswin)}, {"vslost", nrbf::Value::int32(record.vslost)}};
    return doc;
}

bool fromNrbf(const nrbf::Value& root, VSStat& record, std::string& error) {
    const nrbf::ClassObject* o = expectRecordClass(root, "VSStat", error);
    VSStat read;
    if (o == nullptr || !readInt32Member(*o, "vswin", read.vswin, error) ||
        !readInt32Member(*o, "vslost", read.vslost, error)) {
        return false;
    }
    record = read;
    return true;
}
