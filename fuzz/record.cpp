// One save record's decoder (FUZZ_RECORD): any bytes give the record or a reason, never half of
// it; a record read writes out and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/RecordFormat.h"
#include "data/VSStat.h"

using Record = FUZZ_RECORD;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Record record;
    nrbf::DecodeReport report;
    if (!decodeRecord(std::span<const uint8_t>(data, size), record, report)) {
        if (report.error.empty()) std::abort();
        return 0;
    }
    const std::vector<uint8_t> bytes = encodeRecord(record);
    Record back;
    nrbf::DecodeReport second;
    if (!decodeRecord(std::span<const uint8_t>(bytes), back, second) || !second.dropped.empty()) std::abort();
    if (encodeRecord(back) != bytes) std::abort();
    return 0;
}
