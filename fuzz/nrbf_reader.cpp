// The generic save-stream reader: any bytes read or refused with a reason, within the memory the
// reader allows itself; whatever reads writes out and reads back.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nrbf::ReadResult result = nrbf::read({data, size});
    if (!result) {
        if (result.error.empty()) std::abort();
        return 0;
    }
    if (result.consumed == 0 || result.consumed > size) std::abort();
    if (result.document->arena().held() > (64u << 10) + 64 * size + size) std::abort();
    std::vector<uint8_t> again;
    try {
        nrbf::write(*result.document, again);
    } catch (const std::invalid_argument&) {
        return 0;  // a graph the writer will not lay out (a struct cycle, say) is refused, not crashed on
    }
    if (!nrbf::read(again)) std::abort();
    return 0;
}
