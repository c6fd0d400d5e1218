// A save bundle as an import reads it: any bytes, stored or deflated, are refused or give back at
// most six files within their limit, each a record of its own type.
#include <cstdint>
#include <cstdlib>

#include "data/SaveBundle.h"
#include "platform/files/SafeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto entries = savebundle::check({data, size}, error);
    if (!entries) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (entries->size() != savebundle::saveFileNames().size()) std::abort();
    for (const storedzip::Entry& e : *entries)
        if (e.bytes.size() > safefile::kMaxFileSize) std::abort();
    return 0;
}
