// The remote settings client's own reading of an answer: refused with a reason, or keys and values.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/services/RemoteDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto values =
        services::parseRemoteDocument(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!values && error.empty()) std::abort();
    return 0;
}
