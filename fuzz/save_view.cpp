// The save view ringhop-save dump prints: within its byte budget whatever the graph shares.
#include <cstdint>
#include <cstdlib>

#include "data/RecordFormat.h"
#include "platform/nrbf/NrbfJson.h"
#include "platform/nrbf/NrbfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nrbf::ReadResult result = nrbf::read({data, size}, recordReaderOptions());
    if (!result) return 0;
    nrbf::JsonOptions options;
    options.maxBytes = (64u << 10) + 16 * size;
    const nrbf::JsonView view = nrbf::showJson(result.document->root, options);
    const std::string line = view.value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // Every value costs at least its budget share; the dump adds only punctuation to it.
    if (line.size() > 4 * options.maxBytes + 64) std::abort();
    return 0;
}
