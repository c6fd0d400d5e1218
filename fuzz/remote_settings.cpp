// A remote settings answer: a flat JSON object of numbers and texts, at most 64 KiB.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/services/FlatJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const services::FlatJson doc = services::parseFlatJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (doc.ok() == !doc.error.empty()) std::abort();
    if (size > services::kFlatJsonLimit && doc.ok()) std::abort();
    return 0;
}
