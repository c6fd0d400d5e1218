/*
 * Converts the progress record to and from its stored form by two routes: through a generic
 * document tree, or straight to bytes with a fixed layout. Both must name the same class and
 * members in the same order, or their bytes would differ.
 */
#include "levels/LastLevel.h"

#include "data/RecordFormat.h"
#include "data/RecordStream.h"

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
    // Members are read into a local, so a failure on the second leaves the caller's record
    // untouched.
    LastLevel read;
    if (o == nullptr || !readInt32Member(*o, "levelId", read.levelId, error) ||
        !readInt32Member(*o, "endlessScore", read.endlessScore, error)) {
        return false;
    }
    record = read;
    return true;
}

namespace {
const recordstream::Int32Record& layout() {
    static const recordstream::Int32Record record("LastLevel", {"levelId", "endlessScore"});
    return record;
}
}  // namespace

void writeRecordBytes(const LastLevel& record, std::vector<uint8_t>& out) {
    const int32_t values[] = {record.levelId, record.endlessScore};
    layout().write(values, out);
}

bool readRecordBytes(std::span<const uint8_t> bytes, LastLevel& record) {
    // Values come back in the order layout() names them: levelId, then endlessScore.
    int32_t values[2];
    if (!layout().read(bytes, values)) return false;
    record.levelId = values[0];
    record.endlessScore = values[1];
    return true;
}
