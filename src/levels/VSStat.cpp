/*
 * Converts the VS tally to and from its stored form by two routes. toNrbf and fromNrbf go through
 * a generic document tree, while writeRecordBytes and readRecordBytes use one fixed layout of two
 * 32-bit integers.
 */
#include "levels/VSStat.h"

#include "data/RecordFormat.h"
#include "data/RecordStream.h"

nrbf::Document toNrbf(const VSStat& record) {
    nrbf::Document doc;
    nrbf::ClassObject* o = makeRecord(doc, "VSStat");
    // Types and members are matched by position, so both lists need the same order.
    o->memberTypes = {nrbf::TypeInfo::of(nrbf::PrimitiveType::Int32), nrbf::TypeInfo::of(nrbf::PrimitiveType::Int32)};
    o->members = {{"vswin", nrbf::Value::int32(record.vswin)}, {"vslost", nrbf::Value::int32(record.vslost)}};
    return doc;
}

bool fromNrbf(const nrbf::Value& root, VSStat& record, std::string& error) {
    const nrbf::ClassObject* o = expectRecordClass(root, "VSStat", error);
    // Filled apart from record, so a failure on the second member leaves the caller's tally
    // unchanged.
    VSStat read;
    if (o == nullptr || !readInt32Member(*o, "vswin", read.vswin, error) ||
        !readInt32Member(*o, "vslost", read.vslost, error)) {
        return false;
    }
    record = read;
    return true;
}

namespace {
const recordstream::Int32Record& layout() {
    // This order must match the values arrays below: vswin first, then vslost.
    static const recordstream::Int32Record record("VSStat", {"vswin", "vslost"});
    return record;
}
}  // namespace

void writeRecordBytes(const VSStat& record, std::vector<uint8_t>& out) {
    const int32_t values[] = {record.vswin, record.vslost};
    layout().write(values, out);
}

bool readRecordBytes(std::span<const uint8_t> bytes, VSStat& record) {
    int32_t values[2];
    if (!layout().read(bytes, values)) return false;
    record.vswin = values[0];
    record.vslost = values[1];
    return true;
}
