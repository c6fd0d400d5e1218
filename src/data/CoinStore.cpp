#include "data/CoinStore.h"

#include "data/RecordFormat.h"

nrbf::Document toNrbf(const CoinStore& record) {
    nrbf::Document doc;
    nrbf::ClassObject* o = makeRecord(doc, "CoinStore");
    o->memberTypes = {nrbf::TypeInfo::of(nrbf::PrimitiveType::Int32)};
    o->members = {{"coin", nrbf::Value::int32(record.coin)}};
    return doc;
}

bool fromNrbf(const nrbf::Value& root, CoinStore& record, std::string& error) {
    const nrbf::ClassObject* o = expectRecordClass(root, "CoinStore", error);
    CoinStore read;
    if (o == nullptr || !readInt32Member(*o, "coin", read.coin, error)) return false;
    record = read;
    return true;
}
