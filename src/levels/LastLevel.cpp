#include "levels/LastLevel.h"

#include "data/RecordFormat.h"

nrbf::Document toNrbf(const LastLevel& record) {
    nrbf::Document doc;
    nrbf::ClassObject* o = makeRecord(doc, "LastLevel");
    o->memberTypes = {nrbf::TypeInfo::of(nrbf::PrimitiveType::Int32), nrbf::TypeInfo::of(nrbf::PrimitiveType::Int32)};
    o->members = {{"levelId", nrbf::Value::int32(record.levelId)},
                  {"endlessScore", nrbf::Value::int32(record.endlessScore)}};
    return doc;
}

bool fromNrbf(const nrbf::Value& root, LastLevel& record, std::string& error) {
    const nrbf::ClassObject* o = expectRecordClass(root, "LastLevel", error);
    LastLevel read;
    if (o == nullptr || !readInt32Member(*o, "levelId", read.levelId, error) ||
        !readInt32Member(*o, "endlessScore", read.endlessScore, error)) {
        return false;
    }
    record = read;
    return true;
}
