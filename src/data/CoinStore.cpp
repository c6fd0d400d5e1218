#include "data/CoinStore.h"

#include "data/RecordFormat.h"
#include "data/RecordStream.h"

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

namespace {
const recordstream::Int32Record& layout() {
    static const recordstream::Int32Record record("CoinStore", {"coin"});
    return record;
}
}  // namespace

void writeRecordBytes(const CoinStore& record, std::vector<uint8_t>& out) {
    const int32_t values[] = {record.coin};
    layout().write(values, out);
}

bool readRecordBytes(std::span<const uint8_t> bytes, CoinStore& record) {
    int32_t values[1];
    if (!layout().read(bytes, values)) return false;
    record.coin = values[0];
    return true;
}
